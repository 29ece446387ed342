#pragma once

#include "platform/Recordset.h"

#include <QTreeWidgetItem>

class CPropertyGrid;

// One editable normal-range line ("男" or "女") of the normal values dialog: a bound text
// member of a recordset and the bookmark of the row it belongs to.
class CNormalItemValue : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 51;

    // The value is the field's current text; the bookmark the set's current row.
    CNormalItemValue(const QString &name, Recordset *set, QString *field);

    // Stores text trimmed into the field's row and shows it (shown even when the database
    // refused it, after reporting why).
    void SetRangeText(CPropertyGrid &grid, const QString &text);
    // Shows the field of its row as the database holds it now.
    void Reload(CPropertyGrid &grid);

private:
    Recordset *m_set;   // not owned
    QString *m_field;
    Recordset::Bookmark m_bookmark;
};
