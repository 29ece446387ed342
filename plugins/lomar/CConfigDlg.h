#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace Lomar {

class CBindDlg;
class CBindItems;
class CLomarApp;

// "ODBC配置": the outside database's connect string, the binding sets and the option
// for sex as a number. Works on clones; the caller takes them after OK.
class CConfigDlg : public QDialog
{
public:
    CConfigDlg(const CLomarApp &app, QWidget *parent = nullptr);
    ~CConfigDlg() override;

    // The connect string as left in the edit, less a leading "ODBC;", with a password
    // still masked replaced by the one it stood for.
    QString ConnectString() const;
    bool SexAsNumber() const;
    std::vector<std::unique_ptr<CBindItems>> TakeSets();

    void OnChoose();
    void OnNew();
    void OnChange();
    void OnDelete();
    void accept() override;

    QLineEdit *m_connect;
    QListWidget *m_list;
    QCheckBox *m_sexAsNumber;

protected:
    // The binding dialog, modal; tests answer it in place.
    virtual int ExecBindDlg(CBindDlg &dialog);

private:
    QString m_strStored;   // the plain connect string the masked text stands for
    QString m_dbPath;
    std::vector<std::unique_ptr<CBindItems>> m_sets;
};

} // namespace Lomar
