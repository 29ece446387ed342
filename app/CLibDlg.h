#pragma once

#include "model/CLibrarySet.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The library dictionary "库": the codes and names of Library.mdb's eight classes that
// the record editors offer. Writes straight into the table; the dialog has no result.
class CLibDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 203;
    static constexpr int IDC_CLASS_FIRST = 1013;   // 1013 ... 1019, then 1022 for the eighth
    static constexpr int IDC_CLASS_LAST = 1022;
    static constexpr int IDC_CODE = 1093;
    static constexpr int IDC_NAME = 1007;
    static constexpr int IDC_LIST = 1020;
    static constexpr int IDC_UP = 1094;
    static constexpr int IDC_DOWN = 1095;
    static constexpr int IDC_ADD = 1;              // IDOK: Enter adds or replaces
    static constexpr int IDC_DELETE = 1021;
    static constexpr int IDC_CLOSE = 2;

    // db: the open Library database (may be null: every operation then reports it).
    explicit CLibDlg(Database *db, QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *upButton() const { return m_up; }
    QPushButton *downButton() const { return m_down; }
    int classIndex() const { return m_nClass; }
    void setClass(int index);

    void OnAdd();
    void OnDelete();
    void OnMove(bool down);

public slots:
    // Enter is the add button's; the dialog closes only through "关闭".
    void accept() override {}

private:
    void LoadClass();
    void OnCodeChanged();
    void OnNameChanged();
    void OnSelectionChanged();
    // Moves the set to the entry of code, or (empty code) to the entry without code of name.
    bool FindEntry(const QString &code, const QString &name);
    bool FindId(qint32 id);
    void SelectItem(QTreeWidgetItem *item);
    void DeselectAll();
    QTreeWidgetItem *ItemOfId(qint32 id) const;
    void SetBoxes(const QString &code, const QString &name);
    void SetActionsEnabled(bool enabled);
    void Report(const QString &message);

    Database *m_db;
    CLibrarySet m_set;
    int m_nClass = 0;
    QButtonGroup *m_classes = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_name = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
};
