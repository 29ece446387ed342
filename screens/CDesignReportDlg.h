#pragma once

#include <QDialog>
#include <QStringList>

class Database;
class QListWidget;

// The list reports' columns (dialog 212 "自定义报表"): the printable items on the left,
// the report's columns in their order on the right; OK stores the columns.
class CDesignReportDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 212;
    static constexpr int IDC_AVAILABLE = 1020;
    static constexpr int IDC_CHOSEN = 1086;
    static constexpr int IDC_ADD = 1019;
    static constexpr int IDC_REMOVE = 1118;
    static constexpr int IDC_UP = 1119;
    static constexpr int IDC_DOWN = 1120;

    // folder: where "日月报表.r" lies; db: Data.mdb with its Items.
    CDesignReportDlg(const QString &folder, Database *db, QWidget *parent = nullptr);

    QListWidget *Available() const { return m_available; }
    QListWidget *Chosen() const { return m_chosen; }
    QStringList ChosenColumns() const;
    bool IsModified() const { return m_modified; }

    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();

public slots:
    void accept() override;

private:
    static void MoveSelected(QListWidget *from, QListWidget *to);

    QString m_folder;
    QListWidget *m_available;
    QListWidget *m_chosen;
    bool m_modified = false;
};
