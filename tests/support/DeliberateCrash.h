#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment for a child process that a test expects to die of a signal it raises on
// purpose. Under AddressSanitizer the sanitizer would catch that SIGSEGV (or SIGBUS,
// SIGFPE, SIGILL) itself, print a report and exit with status 1, so the test could no
// longer see the crash it asserts; this child alone leaves those signals to the system.
// Every other check of the sanitizer stays on in the child.
inline QProcessEnvironment EnvironmentForDeliberateCrash(QProcessEnvironment env)
{
    QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!options.isEmpty())
        options += u':';
    options += QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
    env.insert(QStringLiteral("ASAN_OPTIONS"), options);
    return env;
}
