/*
 * Shows one item's two normal ranges as a joined text over two child lines. Edits of the joined
 * text are split and passed to the children, which store them; the parent's text is then rebuilt
 * from what the children show.
 */
#include "app/CNormalItem.h"

#include "app/CNormalItemValue.h"
#include "widgets/CPropertyGrid.h"

// Both field pointers are read at once, so they must be valid and the set must already stand on
// the item's row.
CNormalItem::CNormalItem(const QString &name, Recordset *set, QString *male, QString *female)
    : QTreeWidgetItem({name, *male + QLatin1Char(',') + *female}, Type), m_set(set), m_male(male), m_female(female)
{
    CPropertyGrid::SetEditable(this, true);
}

void CNormalItem::CreateValues(CPropertyGrid &grid)
{
    m_maleLine = new CNormalItemValue(QStringLiteral("男"), m_set, m_male);
    CPropertyGrid::SetDescription(m_maleLine, QStringLiteral("男正常值, 如0-100"));
    grid.AddLine(m_maleLine, this);
    m_femaleLine = new CNormalItemValue(QStringLiteral("女"), m_set, m_female);
    CPropertyGrid::SetDescription(m_femaleLine, QStringLiteral("女正常值, 如0-120"));
    grid.AddLine(m_femaleLine, this);
}

// A missing part becomes empty and extra parts are ignored: "0-100" clears the female range, and
// "1-2,3-4,5-6" stores "1-2" and "3-4".
void CNormalItem::SetRangeText(CPropertyGrid &grid, const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (m_maleLine)
        m_maleLine->SetRangeText(grid, parts.value(0));
    if (m_femaleLine)
        m_femaleLine->SetRangeText(grid, parts.value(1));
    RefreshText(grid);
}

void CNormalItem::RefreshText(CPropertyGrid &grid)
{
    if (m_maleLine && m_femaleLine)
        grid.SetValue(this, m_maleLine->text(CPropertyGrid::kValueColumn) + QLatin1Char(',') +
                                m_femaleLine->text(CPropertyGrid::kValueColumn));
}
