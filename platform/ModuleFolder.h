#pragma once

#include <QLoggingCategory>
#include <QStringList>
#include <sys/stat.h>
#include <sys/types.h>

Q_DECLARE_LOGGING_CATEGORY(lcModules)

// The shared objects ("*.so") of a driver or plug-in folder that may be loaded, sorted
// by name. Code in the workstation runs as the operator, so a module is trusted only when
// nobody else could have put it there: the file, after every link is resolved, and each
// folder from it up to "/" belong to the operator or root and are writable by no one
// else. A folder others may write passes only when it is sticky (as /tmp is): others
// cannot remove or rename what the operator owns inside it. Each skip is logged.
namespace ModuleFolder {

// refused, when given, receives "<path>: <reason>" for each module or folder skipped.
QStringList scan(const QString &folder, QStringList *refused = nullptr);

// The decision on one path component's stat data: a folder (S_ISDIR) or the module file.
// why receives the reason when it is refused.
bool isTrustedStat(const struct stat &info, uid_t operatorId, QString *why = nullptr);

// Opens path for reading after checking, on the open descriptors themselves, the file and
// every folder above it (links resolved first; none may appear while walking down). The
// descriptor (close-on-exec) is the caller's; -1 with why filled when it is refused.
int openTrusted(const QString &path, QString *why = nullptr);

// Whether path passes the check of openTrusted (a folder as well as a file).
bool isTrusted(const QString &path, QString *why = nullptr);

} // namespace ModuleFolder
