#include "model/DeliveredDatabases.h"

#include "platform/DaoException.h"
#include "platform/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>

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

// A file that holds no table: 0 bytes, or a database without tables. A file that is no
// database at all is not empty: opening it reports it.
bool holdsNoTable(const QString &path)
{
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo(path).size() == 0 && QFileInfo(wal).size() == 0)
        return true;
    try {
        Database db;
        db.Open(path);
        if (!db.GetTableNames().isEmpty())
            return false;
    } catch (const DaoException &) {
        return false;
    }
    // Another connection still holding a log of it may be writing right now.
    return QFileInfo(wal).size() == 0;
}

void createFrom(const QString &path, const QString &script, bool replace)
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
    if (replace) {
        // In one step, so that the empty file is there or the whole new one.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
            throw DaoException(QStringLiteral("Could not create '%1'.").arg(path));
        temp.setAutoRemove(false);
        return;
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
        const bool exists = QFile::exists(path);
        if (exists && !holdsNoTable(path))
            continue;
        createFrom(path, Script(name), exists);
        created << name;
    }
    return created;
}

QStringList Tables(const QString &fileName)
{
    static const QRegularExpression table(QStringLiteral(R"re(CREATE\s+TABLE\s+(?:"([^"]+)"|(\w+)))re"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (auto it = table.globalMatch(Script(fileName)); it.hasNext();) {
        const auto m = it.next();
        tables << (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2));
    }
    return tables;
}

QString MissingTable(const Database &db, const QString &fileName)
{
    for (const QString &table : Tables(fileName)) {
        if (!db.HasTable(table))
            return table;
    }
    return {};
}

} // namespace DeliveredDatabases
