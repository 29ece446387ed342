/*
 * Turns the text that a derived exception supplies through ErrorMessage() into what handlers need:
 * a bounded UTF-8 buffer, a message box or a C string.
 */
#include "analyser/CException.h"

#include <algorithm>
#include <cstring>

bool CException::GetErrorMessage(char *buffer, unsigned size, unsigned *helpContext) const
{
    if (helpContext)
        *helpContext = HelpContext();
    if (!buffer || size == 0)
        return true;
    const QByteArray text = ErrorMessage().toUtf8();
    unsigned length = std::min<unsigned>(unsigned(text.size()), size - 1);
    // Step back over continuation bytes so a multi-byte character is never cut in half.
    if (length < unsigned(text.size())) {
        while (length > 0 && (quint8(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer, text.constData(), length);
    buffer[length] = '\0';
    return true;
}

int CException::ReportError(UINT type) const
{
    return AfxMessageBox(ErrorMessage(), type);
}

const char *CException::what() const noexcept
{
    // The bytes are kept in a member because the returned pointer must outlive this call; the next
    // what() on the same object replaces them.
    m_what = ErrorMessage().toUtf8();
    return m_what.constData();
}
