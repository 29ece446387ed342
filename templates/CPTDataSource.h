#pragma once

#include "templates/TemplateClasses.h"

#include <QByteArray>

class CPTDoc;

// A copy of the designer's selection for the clipboard: clones taken at the copy, so later
// changes of the originals do not reach it, rendered as the object-list part of a
// template file.
class CPTDataSource
{
public:
    explicit CPTDataSource(const CPTDoc &doc);
    QByteArray Render() const;
    const PTObjectList &Clones() const { return m_clones; }

private:
    PTObjectList m_clones;
};
