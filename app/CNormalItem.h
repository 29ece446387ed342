#pragma once

#include <QTreeWidgetItem>

class CNormalItemValue;
class CPropertyGrid;
class Recordset;

// An item (or a shear rate) in the normal values dialog: its value is the male range, a
// comma and the female range, kept in two child lines "男" and "女".
class CNormalItem : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 50;

    CNormalItem(const QString &name, Recordset *set, QString *male, QString *female);

    // Adds the lines "男" and "女" on the set's current row.
    void CreateValues(CPropertyGrid &grid);
    // Text typed into the item's own line: the first part goes to "男", the second to "女".
    void SetRangeText(CPropertyGrid &grid, const QString &text);
    // Shows male, a comma and female as the two lines hold them.
    void RefreshText(CPropertyGrid &grid);
    CNormalItemValue *male() const { return m_maleLine; }
    CNormalItemValue *female() const { return m_femaleLine; }

private:
    Recordset *m_set;   // not owned
    QString *m_male;
    QString *m_female;
    CNormalItemValue *m_maleLine = nullptr;
    CNormalItemValue *m_femaleLine = nullptr;
};
