/*
 * Wraps the text in a CStringException and throws it, so it doesn't return.
 */
#include "analyser/CStringException.h"

void ThrowStringException(const QString &text) { throw CStringException(text); }
