// The login dialog checks a password on a worker thread while the UI thread goes on with
// its events; what those events do meanwhile (a peer's login, a reload of the users) is
// taken into account when the check ends.
#include "LoginFixture.h"

#include <QCoreApplication>
#include <QTimer>

TEST_F(Login, TheUiThreadGoesOnWhileThePasswordIsChecked)
{
    start();
    ASSERT_TRUE(app.AddUser("Tom"));
    app.FindUser("TOM")->SetPassword("Pw");
    for (const char *password : {"Pw", "wrong"}) {
        bool checking = false;
        bool ranWhileChecking = false;
        QTimer::singleShot(0, [&] { ranWhileChecking = checking; });
        checking = true;
        const bool accepted = login("Tom", password);
        checking = false;
        EXPECT_EQ(accepted, QByteArray(password) == "Pw") << password;
        EXPECT_TRUE(ranWhileChecking) << password;
        QCoreApplication::processEvents();
    }
}

TEST_F(Login, EventsDuringTheCheckAreTakenIntoAccount)
{
    start();
    ASSERT_TRUE(app.AddUser("Tom"));
    app.FindUser("TOM")->SetPassword("Pw");
    ASSERT_TRUE(app.StorePassword(*app.FindUser("TOM")));

    // The users are read again while Tom's password is checked: his new entry logs in.
    QTimer::singleShot(0, [&] { app.LoadUsers(); });
    EXPECT_TRUE(login("Tom", "Pw"));
    EXPECT_EQ(app.CurrentUser().strName, "Tom");

    // A peer logs in as admin meanwhile, which ends the dialog: Tom does not replace admin.
    QTimer::singleShot(0, [&] { app.LoginAs("ADMIN"); });
    EXPECT_TRUE(login("Tom", "Pw"));
    EXPECT_EQ(app.CurrentUser().strName, "admin");
    EXPECT_TRUE(prompter().messages().isEmpty());
}
