/*
 * Shows the unit of the item that the item name selects, without asking for a usable record first.
 */
#include "templates/CPTFieldUnit.h"

#include "model/CItemSet.h"
#include "platform/DaoException.h"
#include "templates/RecordText.h"

IMPLEMENT_SERIAL(CPTFieldUnit, CPTFieldValue, VERSIONABLE_SCHEMA | 1)

void CPTFieldUnit::Draw(const PTDrawContext &context)
{
    if (wantsRefresh(context)) {
        // Carries the item name, so a designer page tells which item was not found.
        const QString missing = QStringLiteral("[") + GetItemName() + QStringLiteral(" 单位]");
        try {
            CItemSet items(RecordText::DatabaseOf(context));
            items.Open();
            if (items.FindByName(GetItemName()))
                SetText(items.m_Unit);
            else if (context.designMode)
                SetText(missing);
        } catch (const DaoException &) {
            if (context.designMode)
                SetText(missing);
        }
    }
    // This sample shows in the designer when the item was found but its unit is empty.
    drawComputed(context, QStringLiteral("[单位]"));
}
