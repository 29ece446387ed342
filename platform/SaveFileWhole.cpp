#include "platform/SaveFileWhole.h"

#include <QSaveFile>

bool SaveFileWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Never write in place: a failure there would leave the file half written.
    file.setDirectWriteFallback(false);
    QString reason;
    // Unbuffered, so that a write the disk cuts short shows in write()'s count: a buffered
    // QSaveFile writes at commit, where a short write can go unnoticed and still rename.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
    } else if (const qint64 written = file.write(bytes); written != bytes.size()) {
        reason = written < 0 ? file.errorString()
                             : QStringLiteral("只写入了 %1 字节, 共 %2 字节").arg(written).arg(bytes.size());
        file.cancelWriting();
    } else if (!file.commit()) {
        reason = file.errorString();
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}
