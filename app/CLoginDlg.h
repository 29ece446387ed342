#pragma once

#include <QDialog>

class CHemraApp;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The login dialog: the name (any case), the password (exact) and whether the login is
// asked at every start. Only "确定"; Escape and the close box cancel and change nothing.
class CLoginDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 197;
    static constexpr int IDC_NAME = 1071;
    static constexpr int IDC_PASSWORD = 1015;
    static constexpr int IDC_PROMPT = 1085;

    explicit CLoginDlg(CHemraApp &app, QWidget *parent = nullptr);
    ~CLoginDlg() override;

    QComboBox *nameBox() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QCheckBox *promptCheck() const { return m_prompt; }

    QString strName;
    QString strPassword;
    bool bPrompt = true;

public slots:
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    CHemraApp &m_app;
    QComboBox *m_name = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_prompt = nullptr;
    bool m_ended = false;   // done() ran since accept() began
};
