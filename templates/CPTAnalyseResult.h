#pragma once

#include "templates/CPTLabel.h"

// The automatic analysis text of the record; always top-aligned.
class CPTAnalyseResult : public CPTLabel
{
    DECLARE_SERIAL(CPTAnalyseResult)

public:
    void Draw(const PTDrawContext &context) override;
    void SetLineAlignment(int) override { m_format.lineAlignment = 0; }
    bool CanEditText() const override { return false; }
    QString GetDescription() const override { return QStringLiteral("分析结果"); }
    static QString SampleText();
};
