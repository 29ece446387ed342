#pragma once

#include <QLoggingCategory>
#include <QStringList>
#include <sys/stat.h>
#include <sys/types.h>

Q_DECLARE_LOGGING_CATEGORY(lcModules)

// The shared objects ("*.so") of a driver or plug-in folder that may be loaded, sorted
// by name. Code in the workstation runs as the operator, so a module is trusted only when
// nobody else could have put it there or chosen it: the folder that holds the modules and
// every folder that holds a link met on the way must belong to the operator or root and
// be writable by no one else; the module file (links followed) and every other folder
// above it must belong to the operator or root and be writable by no one else, except
// that a folder above may be sticky (as /tmp is): others cannot remove or rename what
// the operator owns inside it. Each skip is logged.
namespace ModuleFolder {

// refused, when given, receives "<path>: <reason>" for each module or folder skipped.
QStringList scan(const QString &folder, QStringList *refused = nullptr);

// Where a folder stands: above the folder of the modules, or holding the modules or a link.
enum class Stand { Above, Holding };

// The decision on one path component's stat data: a folder (S_ISDIR) or the module file.
// why receives the reason when it is refused.
bool isTrustedStat(const struct stat &info, uid_t operatorId, QString *why = nullptr, Stand stand = Stand::Above);

// Opens path for reading after checking, on the open descriptors themselves, the file,
// every folder above it and every link on the way (each followed only once the folder
// holding it passed). The descriptor (close-on-exec) is the caller's; -1 with why filled
// when it is refused.
int openTrusted(const QString &path, QString *why = nullptr);

// Whether path passes the check of openTrusted; a folder passes as one holding modules.
bool isTrusted(const QString &path, QString *why = nullptr);

} // namespace ModuleFolder
