#include "analyser/AnalyserLog.h"

Q_LOGGING_CATEGORY(lcAnalyser, "hemra.analyser", QtInfoMsg)
