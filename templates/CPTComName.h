#pragma once

#include "templates/CPTLabel.h"

// The company name of the settings, in its own colour.
class CPTComName : public CPTLabel
{
    DECLARE_SERIAL(CPTComName)

public:
    void Draw(const PTDrawContext &context) override;
    bool CanEditText() const override { return false; }
    QString GetDescription() const override { return QStringLiteral("公司名称"); }
};
