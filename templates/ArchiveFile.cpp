#include "templates/ArchiveFile.h"

#include "platform/CArchive.h"
#include "templates/TemplateClasses.h"

#include <QPrinter>
#include <QSaveFile>

bool StoreArchiveFile(const QString &path, const std::function<void(CArchive &)> &write, QString *error)
{
    QSaveFile file(path);
    QString reason;
    if (file.open(QIODevice::WriteOnly)) {
        try {
            CArchive ar(&file, CArchive::store, &TemplateClassRegistry());
            write(ar);
            ar.Flush();
        } catch (const CArchiveException &e) {
            reason = e.message();
        }
        if (reason.isEmpty() && !file.commit())
            reason = file.errorString();
    } else {
        reason = file.errorString();
    }
    if (reason.isEmpty())
        return true;
    file.cancelWriting();
    if (error)
        *error = reason;
    return false;
}

QPrinter *JobPrinter(QPrinter *given, std::unique_ptr<QPrinter> &own)
{
    if (given)
        return given;
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return own.get();
}
