/* Oracle's TO_DATE for SQLite, as the site links' tests need it: the two masks the
 * plug-ins use, a text that does not fit its mask failing the statement as Oracle does.
 * The result is the date as "YYYY-MM-DD HH:MM:SS" text. */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <ctype.h>
#include <string.h>

static int Fits(const unsigned char *text, const char *shape)
{
    size_t i = 0;
    for (; shape[i]; ++i) {
        if (!text[i])
            return 0;
        if (shape[i] == '9' ? !isdigit(text[i]) : text[i] != (unsigned char)shape[i])
            return 0;
    }
    return text[i] == 0;
}

static void ToDate(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    (void)argc;
    const unsigned char *text = sqlite3_value_text(argv[0]);
    const unsigned char *mask = sqlite3_value_text(argv[1]);
    if (!text || !mask) {
        sqlite3_result_null(context);
        return;
    }
    char out[20];
    if (strcmp((const char *)mask, "YYYY-MM-DD HH24:MI:SS") == 0 && Fits(text, "9999-99-99 99:99:99")) {
        memcpy(out, text, 19);
    } else if (strcmp((const char *)mask, "YYYY-MM-DD") == 0 && Fits(text, "9999-99-99")) {
        memcpy(out, text, 10);
        memcpy(out + 10, " 00:00:00", 9);
    } else {
        sqlite3_result_error(context, "ORA-01861: literal does not match format string", -1);
        return;
    }
    sqlite3_result_text(context, out, 19, SQLITE_TRANSIENT);
}

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_extension_init(sqlite3 *db, char **error, const sqlite3_api_routines *api)
{
    (void)error;
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function(db, "TO_DATE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, 0, ToDate, 0, 0);
}
