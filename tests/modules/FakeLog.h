/* The fake modules log every call as one line "<description> <call> <arguments>" to the
   file named by HEMRA_FAKE_MODULE_LOG (nothing when it is not set). */
#pragma once

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

static void FakeLog(const char *desc, const char *format, ...)
{
    const char *path = getenv("HEMRA_FAKE_MODULE_LOG");
    if (!path)
        return;
    FILE *file = fopen(path, "a");
    if (!file)
        return;
    fprintf(file, "%s ", desc);
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    fputc('\n', file);
    fclose(file);
}
