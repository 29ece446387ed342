#pragma once

#include "model/CUserFile.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class CUser;

// The login dialog "导入信息" of the import tool: an operator of the workstation's user
// file logs in, then Ivren imports the day's patients under that name ("确定") or
// opens its configuration ("设置").
class CIvrenImportDlg : public QDialog
{
    Q_OBJECT

public:
    // toolFolder: the folder of the tool and of Ivren.so (with a trailing "/"); the
    // workstation's folder is its parent.
    explicit CIvrenImportDlg(const QString &toolFolder, QWidget *parent = nullptr);
    ~CIvrenImportDlg() override;

    // The tool's settings application, where "Settings"/"Last User" is read.
    static const QString kApplication;

    void OnInitDialog();
    void LoadUsers();
    void OnOK();
    void OnConfig();

    QString pluginPath() const { return m_toolFolder + QStringLiteral("Ivren.so"); }
    const CUserFile::UserMap &users() const { return m_users; }

private:
    // The user whose name and password were typed, or null after the message that says
    // why not.
    const CUser *CheckLogin();

    QString m_toolFolder;
    CUserFile::UserMap m_users;
    QComboBox *m_operator;
    QLineEdit *m_password;
};
