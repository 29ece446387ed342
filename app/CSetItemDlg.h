#pragma once

#include "model/CItemSet.h"

#include <QDialog>
#include <functional>

class CItemPropDlg;
class QComboBox;
class QListWidget;
class QPushButton;

// "测试项目": the test items of Data.mdb class by class: add, change, remove, restore and
// reorder. Items are identified by name. Changes take effect at the next start, when an
// item in use gets its TestData column.
class CSetItemDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 200;
    static constexpr int IDC_CLASS = 1071;
    static constexpr int IDC_IN_USE = 1020;
    static constexpr int IDC_REMOVED = 1086;
    static constexpr int IDC_ADD = 1019;
    static constexpr int IDC_REMOVE = 1021;
    static constexpr int IDC_CHANGE = 1022;
    static constexpr int IDC_RESTORE = 1087;
    static constexpr int IDC_UP = 1088;
    static constexpr int IDC_DOWN = 1089;

    explicit CSetItemDlg(Database *db, QWidget *parent = nullptr);

    QComboBox *classCombo() const { return m_classes; }
    QListWidget *inUseList() const { return m_inUse; }
    QListWidget *removedList() const { return m_removed; }
    bool IsChanged() const { return m_bChanged != 0; }
    // False when the classes could not be read (the dialog then closes itself).
    bool IsUsable() const { return m_usable; }

    void OnAdd();
    void OnChange();
    void OnRemove();
    void OnRestore();
    void OnMove(bool down);
    // The largest Order of the class; 0 when it has no item or the database fails.
    int HighestOrder(const QString &itemClass);

public slots:
    void reject() override;

private:
    void FillLists();
    // Opens set on the one item of that name (any class, in use or not); false when none.
    bool FindItem(CItemSet &set, const QString &name);
    void SelectClass(const QString &itemClass);
    // Runs change on the row of that name and marks the dialog changed; false when there
    // is no such row or the database failed (reported).
    bool ChangeItem(const QString &name, const std::function<void(CItemSet &)> &change);
    void Report(const QString &message);

    Database *m_db;
    int m_bChanged = 0;
    bool m_usable = true;
    QComboBox *m_classes = nullptr;
    QListWidget *m_inUse = nullptr;
    QListWidget *m_removed = nullptr;
};
