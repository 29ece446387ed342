#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QRadioButton;

namespace Kobrin {

class CKobrinApp;

// "配置": one workbook with a sheet per batch, or a workbook per batch in a folder; the
// upload items. Works on copies: the application object takes them after OK.
class CConfigDlg : public QDialog
{
public:
    CConfigDlg(const CKobrinApp &app, QWidget *parent);

    void accept() override;
    // 1001: the workbook file through the save dialog, ".xlsx" by default.
    void ChooseFile();
    // 1003: the folder of the per-batch workbooks.
    void ChooseFolder();
    // 1018: the upload-item chooser on a copy of the dialog's items.
    void ChooseItems();

    int m_nMode = 0;
    QString m_strFile;
    QString m_strFolder;
    QStringList m_strItems;

    QRadioButton *m_oneFile;
    QRadioButton *m_fileByDate;
    QLineEdit *m_file;
    QLineEdit *m_folder;

private:
    void TakeControls();
    const CKobrinApp &m_app;
};

} // namespace Kobrin
