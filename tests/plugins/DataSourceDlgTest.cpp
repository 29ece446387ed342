/*
 * Checks that the data source dialog turns a picked source, a user and a password into one ODBC
 * connect string.
 */
#include "platform/ProtectedText.h"
#include "platformgui/CDataSourceDlg.h"
#include "support/RenderingPath.h"

#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

TEST(DataSourceDlg, PickedSourceWithUserAndPasswordMakeTheConnectString)
{
    CDataSourceDlg dialog({QStringLiteral("SiteDb"), QStringLiteral("His")}, QString());
    dialog.sourceList()->setCurrentRow(1);
    EXPECT_EQ(dialog.connectEdit()->text(), QStringLiteral("DSN=His"));
    dialog.userEdit()->setText(QStringLiteral("lab"));
    dialog.passwordEdit()->setText(QStringLiteral("a;b"));
    // The password contains the separator ";", so it is put in braces, and ConnectStringValue
    // takes them off again: a;b, {a;b}, a;b.
    EXPECT_EQ(dialog.connectString(), QStringLiteral("DSN=His;UID=lab;PWD={a;b}"));
    EXPECT_EQ(ConnectStringValue(dialog.connectString(), QStringLiteral("PWD")), QStringLiteral("a;b"));
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(SaveRendering(dialog, QStringLiteral("DataSourceDlg")));
}

} // namespace
