/*
 * Replaces the label's text with the current date and time at each Draw, grey in design mode,
 * otherwise in the font's colour.
 */
#include "templates/CPTPrintTime.h"

#include "templates/RecordText.h"

#include <QDateTime>

IMPLEMENT_SERIAL(CPTPrintTime, CPTLabel, VERSIONABLE_SCHEMA | 1)

void CPTPrintTime::Draw(const PTDrawContext &context)
{
    SetText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日 HH时mm分")));
    drawText(context, context.designMode ? RecordText::kGreyText : m_font.colour);
}
