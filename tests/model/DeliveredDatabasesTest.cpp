/*
 * Checks how the databases delivered with the program are created in its folder, and which
 * existing files may be replaced. Each test takes a folder from TestEnv, calls CreateMissing, and
 * compares the returned names of the files it made with what is then on disk. The contents are
 * read back through a separate Database opened on the file. Before a further CreateMissing call
 * the tests close their own connections by ending a scope, so that the call meets the files as a
 * program start would.
 */
#include "model/CLibrarySet.h"
#include "model/DeliveredDatabases.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Collects the first field of each row as text, in the order the query delivers them. A query
// without rows gives an empty list, which the callers use to test for presence. Numbers are cast
// or joined to text in the SQL itself.
QStringList column(Database &db, const QString &sql)
{
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, sql);
    QStringList values;
    for (; !rs.IsEOF(); rs.MoveNext())
        values << rs.GetFieldValue(0).text();
    return values;
}

TEST(DeliveredDatabasesTest, FreshFolderGetsThreeDatabasesWithDefaultRows)
{
    const QString folder = TestEnv::programFolder();
    // The result lists the files in the order of creation, while the directory listing on the next
    // line is sorted by name, so the two lists differ in order.
    EXPECT_EQ(DeliveredDatabases::CreateMissing(folder), QStringList({"Data.mdb", "QC.mdb", "Library.mdb"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Data.mdb", "Library.mdb", "QC.mdb"}));

    Database data;
    data.Open(folder + "Data.mdb");
    // Every item in use has its TestData column, so the first start adds none.
    for (const QString &name : column(data, "SELECT Name FROM Items WHERE Test = TRUE"))
        EXPECT_NO_THROW(data.GetFieldInfo("TestData", name)) << name.toStdString();
    for (const char *c : {"基本信息", "测试结果", "换算结果", "系统"})
        EXPECT_FALSE(column(data, QStringLiteral("SELECT Name FROM Items WHERE Class = '%1'").arg(c)).isEmpty()) << c;
    // The three columns stand for the different kinds of storage an item can ask for: a binary
    // curve, a yes/no value and long text.
    EXPECT_EQ(data.GetFieldInfo("TestData", "全血粘度数据").type, DaoType::LongBinary);
    EXPECT_EQ(data.GetFieldInfo("TestData", "性别").type, DaoType::Boolean);
    EXPECT_EQ(data.GetFieldInfo("TestData", "结果分析").type, DaoType::Memo);
    // The count is 3 only if each of the three shear rates has one row with both normal ranges
    // filled in.
    EXPECT_EQ(column(data, "SELECT CAST(count(*) AS TEXT) FROM ShearRate WHERE ShearRate IN (1, 30, 200) "
                           "AND MaleNormal <> '' AND FemaleNormal <> ''"),
              QStringList({"3"}));

    Database qc;
    qc.Open(folder + "QC.mdb");
    // Code and type are joined into one string, so a single column checks both, and sorting by ID
    // checks the order of insertion too.
    EXPECT_EQ(column(qc, "SELECT Code || ':' || Type FROM Item ORDER BY ID"),
              QStringList({"ViscLow:0", "ViscMiddle:0", "ViscHigh:0", "Plasma:1"}));
    for (const char *table : {"Reagent", "Data", "Statistic"})
        EXPECT_TRUE(qc.HasTable(table)) << table;

    Database library;
    library.Open(folder + "Library.mdb");
    for (const QString &c : column(library, "SELECT DISTINCT Class FROM Lib"))
        EXPECT_TRUE(CLibrarySet::ClassNames().contains(c)) << c.toStdString();
}

TEST(DeliveredDatabasesTest, SecondStartLeavesExistingFilesUntouched)
{
    const QString folder = TestEnv::programFolder();
    DeliveredDatabases::CreateMissing(folder);
    {
        // The inner scope closes the database before CreateMissing runs again. The inserted row is
        // the mark that would vanish if the file were made anew.
        Database data;
        data.Open(folder + "Data.mdb");
        data.Execute("INSERT INTO TestData (姓名) VALUES ('kept')");
    }
    // With one file gone, only that one may be reported. The call after it finds all three present
    // and must report nothing.
    QFile::remove(folder + "QC.mdb");
    EXPECT_EQ(DeliveredDatabases::CreateMissing(folder), QStringList({"QC.mdb"}));
    EXPECT_TRUE(DeliveredDatabases::CreateMissing(folder).isEmpty());

    Database data;
    data.Open(folder + "Data.mdb");
    EXPECT_EQ(column(data, "SELECT 姓名 FROM TestData"), QStringList({"kept"}));
}

// Files that hold no table lose nothing when they are made anew; any other file stays as
// it is, and a database lacking a table of its kind is named with that table.
TEST(DeliveredDatabasesTest, EmptyFilesAreMadeAnewOthersAreLeftAlone)
{
    const QString folder = TestEnv::programFolder();
    auto bytes = [&](const char *name) {
        QFile file(folder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The temporary QFile is destroyed at the end of the statement, which closes the file and
    // leaves it empty on disk.
    QFile(folder + "Data.mdb").open(QIODevice::WriteOnly);   // 0 bytes
    {
        // Unlike the empty file above, this one is made by the database layer itself and merely
        // has no tables, so file size alone can't decide whether to replace it.
        Database tableless;
        tableless.Create(folder + "QC.mdb");
    }
    // This file can't be read as a database, so whether it holds tables is unknown. It must keep
    // its bytes and stay out of the returned list.
    QFile garbage(folder + "Library.mdb");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("Standard Jet DB, or anything else that is no SQLite file");
    garbage.close();

    EXPECT_EQ(DeliveredDatabases::CreateMissing(folder), QStringList({"Data.mdb", "QC.mdb"}));
    EXPECT_EQ(bytes("Library.mdb"), QByteArray("Standard Jet DB, or anything else that is no SQLite file"));
    for (const char *name : {"Data.mdb", "QC.mdb"}) {
        Database db;
        db.Open(folder + name);
        // An empty name means that no table of this kind of database is lacking, so both replaced
        // files are complete.
        EXPECT_EQ(DeliveredDatabases::MissingTable(db, name), QString()) << name;
    }
    // No write-ahead log may stay behind once the connections are closed.
    EXPECT_FALSE(QFile::exists(folder + "Data.mdb-wal"));

    // A database that lacks one table is never made anew.
    {
        Database data;
        data.Open(folder + "Data.mdb");
        data.Execute("INSERT INTO TestData (姓名) VALUES ('kept')");
        // One table is dropped while the others stay, so the file still holds data. MissingTable
        // must name the lost table, yet CreateMissing must neither replace the file nor add the
        // table.
        data.ExecuteScript("DROP TABLE Visc;");
        EXPECT_EQ(DeliveredDatabases::MissingTable(data, "Data.mdb"), "Visc");
    }
    EXPECT_TRUE(DeliveredDatabases::CreateMissing(folder).isEmpty());
    Database data;
    data.Open(folder + "Data.mdb");
    EXPECT_FALSE(data.HasTable("Visc"));
    EXPECT_EQ(column(data, "SELECT 姓名 FROM TestData"), QStringList({"kept"}));
    // The table names depend on the file name passed in, and MissingTable is given the same name
    // above.
    EXPECT_EQ(DeliveredDatabases::Tables("Data.mdb"), QStringList({"TestData", "Items", "ShearRate", "Visc"}));
}

} // namespace
