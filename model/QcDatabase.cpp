/*
 * Holds one database pointer, without owning it, for callers that pass null.
 */
#include "model/QcDatabase.h"

namespace {
Database *g_qcDatabase = nullptr;
} // namespace

namespace QcDatabase {

void Set(Database *db) { g_qcDatabase = db; }
Database *Get() { return g_qcDatabase; }
Database *Or(Database *db) { return db ? db : g_qcDatabase; }

} // namespace QcDatabase
