#pragma once

#include <QString>
#include <stdexcept>

// The one database error: SQLite's own message (or the layer's, for a conversion or a
// missing column), shown to the operator as the message of the failed operation.
class DaoException : public std::runtime_error
{
public:
    explicit DaoException(const QString &message, int sqliteCode = 0);

    QString message() const { return m_message; }
    // SQLite's result code, or 0 when the layer itself refused the operation.
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};
