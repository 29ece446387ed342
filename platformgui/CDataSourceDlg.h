#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

// Chooses an ODBC data source: one of the driver manager's named sources, or a connect
// string typed out, with user and password added as UID and PWD.
class CDataSourceDlg : public QDialog
{
    Q_OBJECT
public:
    CDataSourceDlg(const QStringList &dataSources, const QString &connectString,
                   QWidget *parent = nullptr);

    // The connect string as chosen: the edited string, or "DSN=<name>" for a picked source,
    // with UID and PWD when filled.
    QString connectString() const;

    QListWidget *sourceList() const { return m_sources; }
    QLineEdit *connectEdit() const { return m_connect; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }

private:
    void updateWidgets();

    QListWidget *m_sources;
    QLineEdit *m_connect;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_ok = nullptr;
};
