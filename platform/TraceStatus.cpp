/*
 * Formats into a 1024-byte stack buffer, cutting longer texts to 1023 bytes, then logs the result.
 */
#include "platform/TraceStatus.h"

#include <QLoggingCategory>
#include <cstdarg>
#include <cstdio>

Q_LOGGING_CATEGORY(lcStatus, "hemra.status")

void TraceStatus(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qCDebug(lcStatus, "%s", text);
}
