#pragma once

#include <QStringList>

// A list of texts; splits a multi-line text into its lines (the drop-down lists of the
// record cell editors are stored as one text with a line per entry).
class CStrings : public QStringList
{
public:
    using QStringList::QStringList;

    // Appends the lines of text behind the existing elements. CR LF counts as one line
    // feed; n line feeds give n + 1 pieces, so an empty text appends one empty element and
    // a text ending in a line feed appends an empty last element.
    void Extract(const QString &text);
};
