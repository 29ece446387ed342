/*
 * Refreshes the label's text from the host at each draw, falling back to DefaultCompanyName when
 * empty.
 */
#include "templates/CPTComName.h"

#include "templates/TemplateHost.h"

IMPLEMENT_SERIAL(CPTComName, CPTLabel, VERSIONABLE_SCHEMA | 1)

void CPTComName::Draw(const PTDrawContext &context)
{
    const QString company = TemplateHost::instance().CompanyName();
    SetText(company.isEmpty() ? DefaultCompanyName() : company);
    drawText(context, m_font.colour);
}
