/*
 * Shows the normal range, for the sex of the drawn record, of the item that the item name selects.
 * Draw does not ask for a usable record first, since the range comes from the item set.
 */
#include "templates/CPTFieldNormal.h"

#include "model/CItemSet.h"
#include "platform/DaoException.h"
#include "templates/RecordText.h"

IMPLEMENT_SERIAL(CPTFieldNormal, CPTFieldValue, VERSIONABLE_SCHEMA | 1)

void CPTFieldNormal::Draw(const PTDrawContext &context)
{
    static const QString sample = QStringLiteral("[正常值]");
    if (wantsRefresh(context)) {
        const bool male = RecordText::IsMaleOrFemale(context);
        try {
            CItemSet items(RecordText::DatabaseOf(context));
            items.Open();
            // When printing, an unknown item or a database error leaves the text as it was.
            if (items.FindByName(GetItemName()))
                SetText(RecordText::RangeFor(items, male));
            else if (context.designMode)
                SetText(sample);
        } catch (const DaoException &) {
            if (context.designMode)
                SetText(sample);
        }
    }
    drawComputed(context, sample);
}
