#pragma once

class Database;

// The application's open QC.mdb, which the quality-control record sets use when they are
// given no database. Set by the application once the file is open; null before.
namespace QcDatabase {

void Set(Database *db);
Database *Get();
// db, or the application's QC.mdb when db is null.
Database *Or(Database *db);

} // namespace QcDatabase
