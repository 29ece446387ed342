#pragma once

#include <QLoggingCategory>
#include <QStringList>

// The analyser control's log; wire bytes go through EscapeWireBytes first.
Q_DECLARE_LOGGING_CATEGORY(lcAnalyser)

// Logs a warning of the analyser control and adds it to the caller's list, if one is given.
void NoteWarning(QStringList *messages, const QString &text);
