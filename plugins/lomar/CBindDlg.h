#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace Lomar {

class CBindItem;
class CBindItems;

// "绑定": one binding set, its outside table and the outside columns tied to the
// workstation's values. Edits the set it is given (the caller hands in a clone); source is
// the connect string of the outside database.
class CBindDlg : public QDialog
{
public:
    static constexpr int kBlockLength = 10;   // "全血粘度1".."10", "全血切变率1".."10"

    CBindDlg(CBindItems &items, const QString &dbPath, const QString &source, QWidget *parent = nullptr);

    void OnAdd();
    void OnChange();
    void OnDelete();
    void accept() override;

    QLineEdit *m_table;
    QLineEdit *m_remote;
    QComboBox *m_local;
    QTreeWidget *m_list;
    QPushButton *m_add;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillLocalFields(const QString &dbPath);
    void AddRow(const CBindItem &item);
    void ShowRow(int row, const CBindItem &item);
    void ShowCurrent();
    // The remote and local fields are given; otherwise the message and the focus.
    bool CheckInput();
    // The table name is one the upload takes; otherwise the message and the focus.
    bool CheckTableName();
    void KindOf(int position, qint32 &kind, qint32 &index) const;
    int CurrentRow() const;

    CBindItems &m_items;
    QString m_strConnect;   // the outside source, asked for its quote at OK
    int m_nFirstVisc = -1;
    int m_nFirstRate = -1;
};

} // namespace Lomar
