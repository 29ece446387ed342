/* With FAKE_CRASH a fake module ends the process in the call HEMRA_FAKE_CRASH names
   ("load" for its loading, else the name of an export that calls CrashIn). */
#pragma once

#ifdef FAKE_CRASH
#include <signal.h>
#include <stdlib.h>
#include <string.h>

static void CrashIn(const char *call)
{
    const char *where = getenv("HEMRA_FAKE_CRASH");
    if (where && strcmp(where, call) == 0)
        raise(SIGSEGV);
}
__attribute__((constructor)) static void CrashOnLoad(void) { CrashIn("load"); }
#else
#define CrashIn(call) ((void)0)
#endif
