/* An ODBC driver for the tests whose identifier quote is '`', as some servers' drivers
 * have: the SQLite3 ODBC driver with that one answer changed. This library needs the
 * SQLite3 driver, so the driver manager finds every other function of it here too. */
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <string.h>

typedef SQLRETURN (*GetInfoFn)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT *);

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                             SQLSMALLINT *length)
{
    if (type == SQL_IDENTIFIER_QUOTE_CHAR) {
        if (length)
            *length = 1;
        if (value && size >= 2)
            memcpy(value, "`", 2);
        return SQL_SUCCESS;
    }
    static GetInfoFn driver;
    if (!driver) {
        void *library = dlopen(HEMRA_SQLITE3ODBC_FILE, RTLD_NOW | RTLD_NOLOAD);
        driver = library ? (GetInfoFn)dlsym(library, "SQLGetInfo") : NULL;
    }
    return driver ? driver(dbc, type, value, size, length) : SQL_ERROR;
}
