/*
 * Gives the login tests a workstation and short ways to act as its operator. Logging in and
 * changing a password go through a fresh dialog that is filled in and accepted without being
 * executed, so nothing blocks and the dialog's own checks still run. Tests call start()
 * themselves, which lets them prepare the home folder and settings first.
 */
#pragma once

#include "AppFixture.h"

#include "app/CLoginDlg.h"
#include "app/CPwdDlg.h"
#include "model/AppSettings.h"
#include "model/CUserFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>

// A started workstation without the login prompt.
class Login : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
    void start(const char *model = "Bexan")
    {
        ASSERT_TRUE(app.InitInstance({"/Type", model}));
        // Drops what the start reported, so tests can compare the messages with exactly those they
        // caused.
        prompter().clear();
    }
    // Logs in through the dialog; true when it was accepted.
    bool login(const QString &name, const QString &password, bool prompt = true)
    {
        CLoginDlg dlg(app);
        dlg.nameBox()->setEditText(name);
        dlg.passwordEdit()->setText(password);
        dlg.promptCheck()->setChecked(prompt);
        // A refused login leaves the dialog unaccepted, so result() tells the two outcomes apart;
        // the reason is in prompter().messages().
        dlg.accept();
        return dlg.result() == QDialog::Accepted;
    }
    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static QStringList items(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QStringList storedKeys()
    {
        // Reads the file anew through its own CUserFile, so it shows what is on disk and not what
        // the application holds in memory.
        CUserFile file(home());
        QStringList keys;
        for (const auto &[key, user] : file.Load().users)
            keys << key;
        return keys;
    }
    bool changePassword(const QString &old, const QString &fresh, const QString &again)
    {
        CPwdDlg dlg(app);
        dlg.oldEdit()->setText(old);
        dlg.newEdit()->setText(fresh);
        dlg.againEdit()->setText(again);
        dlg.accept();
        return dlg.result() == QDialog::Accepted;
    }

    TestApp app;
};

