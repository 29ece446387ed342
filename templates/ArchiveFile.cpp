/*
 * Serialises an archive into memory and saves the bytes only if that succeeded, and finds the
 * printer for a job.
 */
#include "templates/ArchiveFile.h"

#include "platform/CArchive.h"
#include "platform/SaveFileWhole.h"
#include "templates/TemplateClasses.h"

#include <QPrinter>

bool StoreArchiveFile(const QString &path, const std::function<void(CArchive &)> &write, QString *error)
{
    QString reason;
    QByteArray bytes;
    try {
        CArchive ar(&bytes, &TemplateClassRegistry());
        write(ar);
        // Flushed before bytes is used, so nothing stays behind in the archive's buffer.
        ar.Flush();
    } catch (const CArchiveException &e) {
        reason = e.message();
    }
    if (reason.isEmpty() && SaveFileWhole(path, bytes, &reason))
        return true;
    if (error)
        *error = reason;
    return false;
}

QPrinter *JobPrinter(QPrinter *given, std::unique_ptr<QPrinter> &own)
{
    if (given)
        return given;
    // own holds the new printer, so it must outlive the returned pointer.
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return own.get();
}
