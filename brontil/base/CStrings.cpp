/*
 * Turns CR LF into LF, then splits at LF and appends.
 */
#include "brontil/base/CStrings.h"

void CStrings::Extract(const QString &text)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    append(normalized.split(u'\n'));
}
