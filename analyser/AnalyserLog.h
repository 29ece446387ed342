#pragma once

#include <QLoggingCategory>

// The analyser control's log; wire bytes go through EscapeWireBytes first.
Q_DECLARE_LOGGING_CATEGORY(lcAnalyser)
