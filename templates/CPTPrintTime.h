/*
 * A label that refuses text editing, because its Draw overwrites the text with the current time.
 */
#pragma once

#include "templates/CPTLabel.h"

// The time of printing.
class CPTPrintTime : public CPTLabel
{
    DECLARE_SERIAL(CPTPrintTime)

public:
    void Draw(const PTDrawContext &context) override;
    bool CanEditText() const override { return false; }
    QString GetDescription() const override { return QStringLiteral("打印时间"); }
};
