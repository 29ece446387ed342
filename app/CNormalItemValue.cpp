/*
 * Edits one text field of one recordset row. The set is shared with other lines and may stand on
 * any row, so each access first returns to the bookmark taken at construction. After storing, the
 * parent item is told to rebuild its joined text.
 */
#include "app/CNormalItemValue.h"

#include "app/CNormalItem.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "widgets/CPropertyGrid.h"

CNormalItemValue::CNormalItemValue(const QString &name, Recordset *set, QString *field)
    : QTreeWidgetItem({name, *field}, Type), m_set(set), m_field(field), m_bookmark(set->GetBookmark())
{
    CPropertyGrid::SetEditable(this, true);
}

void CNormalItemValue::SetRangeText(CPropertyGrid &grid, const QString &text)
{
    const QString range = text.trimmed();
    try {
        m_set->SetBookmark(m_bookmark);
        m_set->Edit();
        *m_field = range;
        m_set->Update();
    } catch (const DaoException &e) {
        // A failure in Update leaves the edit open, which must be cancelled; if moving or Edit
        // itself failed, there is nothing to cancel.
        if (m_set->GetEditMode() != Recordset::dbEditNone)
            m_set->CancelUpdate();
        AfxMessageBox(e.operatorText());
    }
    grid.SetValue(this, range);
    if (auto *item = dynamic_cast<CNormalItem *>(parent()))
        item->RefreshText(grid);
}

void CNormalItemValue::Reload(CPropertyGrid &grid)
{
    try {
        m_set->SetBookmark(m_bookmark);
        grid.SetValue(this, *m_field);
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText());
    }
}
