/*
 * Shows the viscosity of one of the record's rows, marked against the normal range for that row's
 * shear rate and the record's sex.
 */
#include "templates/CPTFieldVisc.h"

#include "model/CHemraRecordset.h"
#include "model/CViscSet.h"
#include "platform/DaoException.h"
#include "templates/RecordText.h"

IMPLEMENT_SERIAL(CPTFieldVisc, CPTFieldValue, VERSIONABLE_SCHEMA | 1)

void CPTFieldVisc::Draw(const PTDrawContext &context)
{
    static const QString sample = QStringLiteral("123.45");
    if (wantsRefresh(context) && RecordText::IsUsable(context.record)) {
        QString text;
        try {
            CViscSet visc(context.record->GetDatabase());
            RecordText::OpenViscRow(visc, *context.record, viscRow());
            if (!visc.IsEOF()) {
                text = visc.GetFieldText(QStringLiteral("Visc"));
                const bool male = RecordText::IsMale(*context.record);
                QString range;
                // The result is not tested: without a matching rate, range stays empty and is
                // passed on as such.
                RecordText::FindShearRateRange(context.record->GetDatabase(), visc.m_ShearRate, male, &range);
                text = RecordText::Marked(text, range);
            }
        } catch (const DaoException &) {
            // When printing, an error keeps what was read so far, which can be the value without
            // its mark.
            if (context.designMode)
                text = sample;
        }
        SetText(text);
    }
    drawComputed(context, sample);
}
