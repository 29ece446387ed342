#include <QString>

#include <sql.h>
#include <sqlext.h>

namespace Lomar {

// Apart from the frame's headers: ODBC's own HWND differs from the platform's.
QString IdentifierQuote(void *connection)
{
    char quote[8] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)))
        return QStringLiteral("\"");
    return QString::fromLatin1(quote).trimmed();
}

} // namespace Lomar
