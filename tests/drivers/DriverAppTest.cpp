// The framework's port setting and port choice, on a module of its own.
#include "brontil/base/SerialPortSettings.h"
#include "drivers/CDriverApp.h"
#include "support/Pty.h"

#include <gtest/gtest.h>

namespace {

// The smallest module that can be opened: it opens the stored port and does nothing more. OpenPort
// reads the number from the port object itself, so a test can tell a port that really moved from a
// setting that merely changed.
class PortOnlyApp : public CDriverApp
{
public:
    int OpenDevice() override { return m_comm.Open(GetComPort()) ? 1 : 0; }
    const char *GetDevDesc() const override { return "port"; }
    quint16 OpenPort() const { return m_comm.GetPort(); }
};

// An index is the port number less one, so COM255 is index 254. Port 0 and anything above 255 give
// -1, which the configuration dialog shows as no selection.
TEST(DriverApp, PortListEndsAtCom255AndLargerStoredPortsSelectNothing)
{
    const QStringList names = CDriverApp::PortNames();
    ASSERT_EQ(names.size(), 255);
    EXPECT_EQ(names.first(), QStringLiteral("COM1"));
    EXPECT_EQ(names.last(), QStringLiteral("COM255"));
    EXPECT_EQ(CDriverApp::PortIndexOf(1), 0);
    EXPECT_EQ(CDriverApp::PortIndexOf(255), 254);
    EXPECT_EQ(CDriverApp::PortIndexOf(256), -1);
    EXPECT_EQ(CDriverApp::PortIndexOf(0), -1);
}

// Two pseudo-terminals stand behind ports 1 and 2, so opening and moving work without serial
// hardware. Both paths must be set before the module opens a port.
TEST(DriverApp, PortChoiceIsStoredAndMovesAnOpenPort)
{
    Pty first, second;
    SerialPortSettings::setDevicePath(1, first.slavePath());
    SerialPortSettings::setDevicePath(2, second.slavePath());
    PortOnlyApp app;
    EXPECT_EQ(app.GetComPort(), 1);
    EXPECT_EQ(app.CloseDevice(), 1);   // closed already: still TRUE

    // The index of an empty selection: the stored port stays as it was.
    app.ApplyPortChoice(-1);
    EXPECT_EQ(app.GetComPort(), 1);
    ASSERT_EQ(app.OpenDevice(), 1);
    EXPECT_EQ(app.OpenPort(), 1);
    // Index 1 is COM2. The module is open, so the new choice must take effect on the port at once
    // and leave it open.
    app.ApplyPortChoice(1);
    EXPECT_EQ(app.GetComPort(), 2);
    EXPECT_EQ(app.IsOpen(), 1);
    EXPECT_EQ(app.OpenPort(), 2);

    // A closed module only stores the choice.
    app.CloseDevice();
    app.ApplyPortChoice(0);
    EXPECT_EQ(app.GetComPort(), 1);
    EXPECT_EQ(app.IsOpen(), 0);
}

} // namespace

#include "drivers/CConfigDlg.h"

#include <QComboBox>

namespace {

// The index goes in through m_nIndex before OnInitDialog fills the list, and accept writes the
// selection back. A stored port of 256 selects nothing and comes back as -1, which ApplyPortChoice
// ignores, so confirming the dialog does not replace that port.
TEST(ConfigDlg, ListsThePortsAndKeepsTheChoice)
{
    struct Case { int stored; int selected; };
    for (const Case c : {Case{1, 0}, Case{255, 254}, Case{256, -1}}) {
        CConfigDlg dialog;
        dialog.m_nIndex = CDriverApp::PortIndexOf(c.stored);
        dialog.OnInitDialog();
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("port"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("配置"));
        EXPECT_EQ(combo->count(), 255);
        EXPECT_EQ(combo->itemText(254), QStringLiteral("COM255"));
        EXPECT_EQ(combo->currentIndex(), c.selected) << c.stored;
        dialog.accept();
        EXPECT_EQ(dialog.m_nIndex, c.selected) << c.stored;
    }
}

} // namespace

#include "drivers/CProgressDlg.h"

#include <QPushButton>
#include <QTest>

namespace {

// The owner is disabled from Create until DestroyWindow. CheckCancelButton clears the request as
// it reports it, so a polling transfer sees a cancel once.
TEST(ProgressDlg, DisablesItsOwnerAndReportsCancelOnce)
{
    QWidget owner;
    owner.show();
    auto *dialog = new CProgressDlg(QStringLiteral("仪器数据正在传输,请不要取出标本!"));
    ASSERT_TRUE(dialog->Create(&owner));
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("请稍候"));

    QPushButton *cancel = dialog->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // Escape and Return would close an ordinary dialog; this one must stay up until its transfer
    // destroys it. Neither key adds a second cancel to the click's.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->CheckCancelButton());
    EXPECT_FALSE(dialog->CheckCancelButton());

    dialog->DestroyWindow();
    EXPECT_TRUE(owner.isEnabled());
    delete dialog;
}

} // namespace

#include "support/RenderingPath.h"

#include <QLabel>
#include <QTimer>

namespace {

// A transfer started from a page of a modal dialog: its wait dialog must sit over that
// dialog, or the dialog's modality would swallow the click on Cancel.
TEST(ProgressDlg, OverARunningModalDialogCancelStillAnswers)
{
    QDialog modal;
    bool ownerDisabled = false;
    bool cancelled = false;
    // Queued before exec, so it runs inside the modal dialog's own event loop, the situation under
    // test. The results go into flags that are checked once exec has returned.
    QTimer::singleShot(0, [&] {
        auto *dialog = new CProgressDlg(QStringLiteral("等待传输..."));
        dialog->Create(CProgressDlg::SafeOwner());
        ownerDisabled = !modal.isEnabled();
        // Through the window system, where a modal dialog blocks the windows it does not own.
        QPushButton *cancel = dialog->findChild<QPushButton *>();
        // The click is sent to the window, so the button's centre has to be given in the dialog's
        // coordinates.
        const QPoint centre = cancel->mapTo(dialog, cancel->rect().center());
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, centre);
        cancelled = dialog->CheckCancelButton();
        dialog->DestroyWindow();
        delete dialog;
        // Ends exec below; without it the test would never return.
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(modal.isEnabled());
}

// Saves pictures of the dialogs for viewing. Only the status text and the success of each save are
// checked, not the pixels.
TEST(DriverDialogs, Renderings)
{
    CConfigDlg config;
    config.m_nIndex = CDriverApp::PortIndexOf(3);
    config.OnInitDialog();
    config.show();
    EXPECT_TRUE(config.grab().save(RenderingPath("driver-config.png")));

    // The three states an operator meets: Talvo's result frame, a transfer calling its
    // instrument, and one receiving.
    const struct
    {
        const char *file;
        QString status;
    } states[] = {
        {"driver-wait-talvo.png", QStringLiteral("仪器数据正在传输,请不要取出标本!")},
        {"driver-wait-calling.png", QStringLiteral("等待传输...")},
        {"driver-wait-receiving.png", QStringLiteral("正在传输...")},
    };
    for (const auto &state : states) {
        CProgressDlg wait(state.status);
        ASSERT_TRUE(wait.Create(nullptr));
        EXPECT_EQ(wait.findChild<QLabel *>(QStringLiteral("status"))->text(), state.status);
        EXPECT_TRUE(wait.grab().save(RenderingPath(state.file)));
        wait.DestroyWindow();
    }
}

} // namespace
