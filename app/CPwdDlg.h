#pragma once

#include <QDialog>

class CHemraApp;
class QLineEdit;

// Changes the current user's password: the old one must match and the new one be typed
// twice alike. The change holds only when the user file was written.
class CPwdDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 198;
    static constexpr int IDC_OLD = 1015;
    static constexpr int IDC_NEW = 1016;
    static constexpr int IDC_AGAIN = 1017;

    explicit CPwdDlg(CHemraApp &app, QWidget *parent = nullptr);

    QLineEdit *oldEdit() const { return m_old; }
    QLineEdit *newEdit() const { return m_new; }
    QLineEdit *againEdit() const { return m_again; }

    QString strOld;
    QString strNew;
    QString strAgain;

public slots:
    void accept() override;

private:
    CHemraApp &m_app;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_again = nullptr;
};
