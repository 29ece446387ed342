#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error an archive raises: a damaged or hostile file, a class the reader does
// not know or does not expect, or a device that fails to read or write.
class CArchiveException : public std::exception
{
public:
    enum Cause {
        endOfFile,      // the data ends inside a value or a record
        badIndex,       // a reference to a number that was never read, or to a class
        badClass,       // an unknown class name, or a class the reader does not expect
        badSchema,      // a stored schema that the class cannot read
        badLength,      // a length or count that runs past the end of the data
        badFormat,      // any other value that cannot be there
        deviceError,    // the device refused to read or write
    };

    CArchiveException(Cause cause, const QString &message);

    Cause cause() const noexcept { return m_cause; }
    // The message for the operator (Chinese, like the rest of the user interface).
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Cause m_cause;
    QString m_message;
    QByteArray m_what;
};
