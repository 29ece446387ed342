#pragma once

#include <QString>
#include <QStringList>

class Database;

// Data.mdb, Library.mdb and QC.mdb as an installation delivers them: SQLite files made
// from the schema and default rows compiled into the program.
namespace DeliveredDatabases {

// The file names, in the order they are created.
QStringList FileNames();
// The script that builds one of them (empty for an unknown name).
QString Script(const QString &fileName);
// The tables that the script of a file makes, in the script's order.
QStringList Tables(const QString &fileName);
// Creates each of the three files that is missing in the folder (path ending in "/"),
// or that holds no table at all (0 bytes, or a database without tables: nothing in it
// can be lost), and leaves every other file untouched. Returns the names it created. A
// file is built under a temporary name and renamed when complete, so a failure leaves no
// partial database behind; failures raise DaoException.
QStringList CreateMissing(const QString &folder);
// The first table of the file's script that the open database lacks, else empty.
QString MissingTable(const Database &db, const QString &fileName);

} // namespace DeliveredDatabases
