#pragma once

#include "platform/CPrompter.h"

#include <QString>
#include <QByteArray>
#include <exception>

// Base of the exceptions that analyser sequences and pages catch by kind. The message is the
// one a handler shows; what() gives it in UTF-8 for logs and uncaught reports.
class CException : public std::exception
{
public:
    virtual QString ErrorMessage() const = 0;

    // The message in UTF-8, cut to size bytes with its NUL (never inside a character);
    // the help context, when asked, gets the exception's code or 0.
    bool GetErrorMessage(char *buffer, unsigned size, unsigned *helpContext = nullptr) const;
    // Shows the message in a message box of the caller's type; returns the operator's answer.
    virtual int ReportError(UINT type = MB_OK) const;

    const char *what() const noexcept override;

protected:
    virtual unsigned HelpContext() const { return 0; }

private:
    mutable QByteArray m_what;
};
