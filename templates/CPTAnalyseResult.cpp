/*
 * A label that takes its text from the record while being drawn.
 */
#include "templates/CPTAnalyseResult.h"

#include "model/CHemraRecordset.h"
#include "templates/RecordText.h"

IMPLEMENT_SERIAL(CPTAnalyseResult, CPTLabel, VERSIONABLE_SCHEMA | 1)

QString CPTAnalyseResult::SampleText()
{
    return QStringLiteral("综合测试基本正常。\n血流变测试轻度异常。\n血流变测试中度异常。\n"
                          "高粘血症倾向，建议三个月后复查。\n贫血症倾向，建议三个月后复查。\n糖尿病倾向。\n"
                          "高脂血症倾向。\n红细胞聚集症倾向。\n高凝血症倾向。\n");
}

void CPTAnalyseResult::Draw(const PTDrawContext &context)
{
    // Outside design mode the text is rebuilt at every draw; in design mode only while it is
    // empty. Without a usable record the present text stays.
    if (!context.designMode || GetText().isEmpty()) {
        // Database errors of the analysis are not caught: they end the page.
        if (RecordText::IsUsable(context.record))
            SetText(context.record->BuildAnalysisText());
        // Gives the designer something to see when no record supplied text.
        if (context.designMode && GetText().isEmpty())
            SetText(SampleText());
    }
    drawText(context, context.designMode ? RecordText::kGreyText : m_font.colour);
}
