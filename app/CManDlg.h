#pragma once

#include <QDialog>

class CHemraApp;
class QListWidget;
class QPushButton;

// User management: the listed users (levels below 1000), "增加" a user of level 1 by
// name, "删除" the selected one (never oneself); every change is stored at once.
class CManDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 199;
    static constexpr int IDC_USER_LIST = 1020;
    static constexpr int IDC_ADD = 1019;
    static constexpr int IDC_DELETE = 1021;

    explicit CManDlg(CHemraApp &app, QWidget *parent = nullptr);

    QListWidget *userList() const { return m_list; }

    void OnAdd();
    void OnDelete();

private:
    CHemraApp &m_app;
    QListWidget *m_list = nullptr;
};
