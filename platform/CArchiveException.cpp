/*
 * Stores the message also as UTF-8, so what() returns memory the exception owns.
 */
#include "platform/CArchiveException.h"

CArchiveException::CArchiveException(Cause cause, const QString &message)
    : m_cause(cause), m_message(message), m_what(message.toUtf8())
{
}
