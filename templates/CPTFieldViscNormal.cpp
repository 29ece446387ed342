/*
 * Shows the normal range that belongs to the shear rate of one of the record's viscosity rows, for
 * the record's sex.
 */
#include "templates/CPTFieldViscNormal.h"

#include "model/CHemraRecordset.h"
#include "model/CViscSet.h"
#include "platform/DaoException.h"
#include "templates/RecordText.h"

IMPLEMENT_SERIAL(CPTFieldViscNormal, CPTFieldValue, VERSIONABLE_SCHEMA | 1)

void CPTFieldViscNormal::Draw(const PTDrawContext &context)
{
    const int n = viscRow();
    const QString sample = QStringLiteral("[正常值%1]").arg(n);
    if (wantsRefresh(context) && RecordText::IsUsable(context.record)) {
        QString text;
        try {
            const bool male = RecordText::IsMale(*context.record);
            CViscSet visc(context.record->GetDatabase());
            RecordText::OpenViscRow(visc, *context.record, n);
            // The range goes straight into text, which stays empty when the row or a matching rate
            // is missing; SetText then clears the old text.
            if (!visc.IsEOF())
                RecordText::FindShearRateRange(context.record->GetDatabase(), visc.m_ShearRate, male, &text);
        } catch (const DaoException &) {
            if (context.designMode)
                text = sample;
        }
        SetText(text);
    }
    drawComputed(context, sample);
}
