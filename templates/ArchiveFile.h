#pragma once

#include <QString>
#include <functional>
#include <memory>

class CArchive;
class QPrinter;

// Writes an archive file through a temporary file in its folder that replaces the old
// file only once complete. False and the reason when it could not be written; the old
// file is then left as it was.
bool StoreArchiveFile(const QString &path, const std::function<void(CArchive &)> &write, QString *error);

// The printer a job uses: the one given, or the default printer at high resolution.
QPrinter *JobPrinter(QPrinter *given, std::unique_ptr<QPrinter> &own);
