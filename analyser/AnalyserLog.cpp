/*
 * Sends a warning to the log and, when given, to the caller's list.
 */
#include "analyser/AnalyserLog.h"

Q_LOGGING_CATEGORY(lcAnalyser, "hemra.analyser", QtInfoMsg)

void NoteWarning(QStringList *messages, const QString &text)
{
    qCWarning(lcAnalyser).noquote() << text;
    if (messages)
        messages->append(text);
}
