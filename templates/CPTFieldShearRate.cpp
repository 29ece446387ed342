/*
 * Shows the shear rate of one of the record's viscosity rows, chosen by the number at the end of
 * the item name.
 */
#include "templates/CPTFieldShearRate.h"

#include "model/CHemraRecordset.h"
#include "model/CViscSet.h"
#include "platform/DaoException.h"
#include "templates/RecordText.h"

IMPLEMENT_SERIAL(CPTFieldShearRate, CPTFieldValue, VERSIONABLE_SCHEMA | 1)

void CPTFieldShearRate::Draw(const PTDrawContext &context)
{
    const int n = viscRow();
    const QString sample = QStringLiteral("[切变率%1]").arg(n);
    if (wantsRefresh(context) && RecordText::IsUsable(context.record)) {
        try {
            CViscSet visc(context.record->GetDatabase());
            RecordText::OpenViscRow(visc, *context.record, n);
            // Fewer rows than n give an empty text; a rate of 5 shows as 5.00. An error clears the
            // text when printing.
            SetText(visc.IsEOF() ? QString() : QString::asprintf("%.2f", double(visc.m_ShearRate)));
        } catch (const DaoException &) {
            SetText(context.designMode ? sample : QString());
        }
    }
    drawComputed(context, sample);
}
