#include "platformgui/CLocaleFileProxy.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>

namespace {

// The columns of QFileSystemModel.
enum Column { kName = 0, kSize = 1, kType = 2, kModified = 3 };

} // namespace

QVariant CLocaleFileProxy::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (source.column()) {
    case kSize:
        return files->isDir(source) ? QString() : SizeText(files->size(source));
    case kType:
        // The folder's kind in the locale's words, as files already have theirs.
        if (files->isDir(source))
            return QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
        break;
    case kModified:
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}

QString CLocaleFileProxy::SizeText(qint64 bytes)
{
    // "kB" and "MB" as file managers write them, not "KiB".
    return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}
