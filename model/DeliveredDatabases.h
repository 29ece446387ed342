#pragma once

#include <QString>
#include <QStringList>

// Data.mdb, Library.mdb and QC.mdb as an installation delivers them: SQLite files made
// from the schema and default rows compiled into the program.
namespace DeliveredDatabases {

// The file names, in the order they are created.
QStringList FileNames();
// The script that builds one of them (empty for an unknown name).
QString Script(const QString &fileName);
// Creates each of the three files that is missing in the folder (path ending in "/")
// and leaves existing files untouched. Returns the names it created. A file is built
// under a temporary name and renamed when complete, so a failure leaves no partial
// database behind; failures raise DaoException.
QStringList CreateMissing(const QString &folder);

} // namespace DeliveredDatabases
