#pragma once

#include <QLoggingCategory>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcModules)

// The shared objects ("*.so") of a driver or plug-in folder that may be loaded, sorted
// by name. A folder writable by its group or by other users is skipped whole, and so is
// each file writable by them (after following links): anybody who can change such a
// file could run code in the workstation. Each skip is logged.
namespace ModuleFolder {

QStringList scan(const QString &folder);

// Whether a file or folder may be trusted: it exists and neither its group nor other
// users may write it. why receives the reason when not.
bool isTrusted(const QString &path, QString *why = nullptr);

} // namespace ModuleFolder
