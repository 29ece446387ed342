#include "model/DeliveredDatabases.h"

#include "platform/DaoException.h"
#include "platform/Database.h"

#include <QFile>
#include <QTemporaryFile>

// The resource is in a static library: register it before the first read.
static void initResources()
{
    Q_INIT_RESOURCE(databases);
}

namespace {

struct Delivered
{
    const char *file;
    const char *script;
};

constexpr Delivered kDelivered[] = {
    {"Data.mdb", ":/databases/Data.sql"},
    {"QC.mdb", ":/databases/QC.sql"},
    {"Library.mdb", ":/databases/Library.sql"},
};

void createFrom(const QString &path, const QString &script)
{
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        throw DaoException(QStringLiteral("Could not create '%1': %2").arg(path, temp.errorString()));
    temp.close();
    {
        Database db;
        db.Open(temp.fileName());
        db.BeginTrans();
        db.ExecuteScript(script);
        db.CommitTrans();
        db.Close();
    }
    // A concurrent start may have made the file meanwhile; theirs stays.
    if (!QFile::exists(path) && !QFile::rename(temp.fileName(), path))
        throw DaoException(QStringLiteral("Could not create '%1'.").arg(path));
}

} // namespace

namespace DeliveredDatabases {

QStringList FileNames()
{
    QStringList names;
    for (const Delivered &d : kDelivered)
        names << QString::fromLatin1(d.file);
    return names;
}

QString Script(const QString &fileName)
{
    initResources();
    for (const Delivered &d : kDelivered) {
        if (fileName == QLatin1String(d.file)) {
            QFile file(QString::fromLatin1(d.script));
            if (!file.open(QIODevice::ReadOnly))
                return {};
            return QString::fromUtf8(file.readAll());
        }
    }
    return {};
}

QStringList CreateMissing(const QString &folder)
{
    QStringList created;
    for (const QString &name : FileNames()) {
        const QString path = folder + name;
        if (QFile::exists(path))
            continue;
        createFrom(path, Script(name));
        created << name;
    }
    return created;
}

} // namespace DeliveredDatabases
