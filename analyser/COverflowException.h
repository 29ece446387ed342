#pragma once

#include "analyser/CException.h"

// Liquid overflow in the measuring cell: the sequence pauses the document and reports a
// drain fault; the message box shows the error icon whatever its caller asks for.
class COverflowException : public CException
{
public:
    explicit COverflowException(QString message = QStringLiteral("机芯液面溢出!"))
        : m_message(std::move(message)) {}
    QString ErrorMessage() const override { return m_message; }
    int ReportError(UINT = MB_OK) const override { return AfxMessageBox(m_message, MB_OK | MB_ICONERROR); }

private:
    QString m_message;
};
