/*
 * Checks how the application keeps patient records in TestData, using the database that a full
 * start creates in the fixture. A record is found or made by serial number and day, and it comes
 * with one Visc row for each row of ShearRate, so the checks compare row counts before and after a
 * call. The tests cover repeated calls, gaps in the numbering, failure half-way and nesting in a
 * caller's transaction. The last one follows the message that a stored record sends to the main
 * window, which arrives through the event queue.
 */
#include "AppFixture.h"

#include "model/AppSettings.h"
#include "model/CViscSet.h"
#include "platform/CMessageEvent.h"
#include "platform/DaoException.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace {

// Starts the application once per test and works on its open data database. The db pointer is
// borrowed from app.pDataDb, so it is valid only while that database stays open.
class CHemraAppRecords : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"}));
        db = app.pDataDb.get();
    }

    // Inserts the bare row past GetTestRecord, so the record has no Visc rows yet.
    void addRecord(int serial, QDate day)
    {
        db->Execute("INSERT INTO TestData (序号, 日期) VALUES (?, ?)", {DaoValue(serial), DaoValue(day)});
    }
    // The SQL must name its result column n, since that is the field read here.
    int count(const QString &sql, const QList<DaoValue> &params = {})
    {
        CHemraRecordset rs(db);
        rs.Open(Recordset::dbOpenSnapshot, sql, params);
        return rs.GetFieldInt("n");
    }
    int columns() { return int(db->GetFields("TestData").size()); }

    TestApp app;
    Database *db = nullptr;
    const QDate day{2026, 3, 14};
};

} // namespace

TEST_F(CHemraAppRecords, SyncAddsATextColumnForANewTestItemOnlyOnce)
{
    const int before = columns();
    // Three items but one new column: "不测" has Test 0, and the name containing a double quote gets
    // no column either, though the sync still reports success.
    db->Execute("INSERT INTO Items (Name, Test, \"Order\") VALUES ('新项目', 1, 900), "
                "('不测', 0, 901), ('It\"em', 1, 902)");
    EXPECT_TRUE(app.SyncTestDataColumns());
    ASSERT_EQ(columns(), before + 1);
    const DaoFieldInfo added = db->GetFieldInfo("TestData", "新项目");
    EXPECT_EQ(added.type, DaoType::Text);
    EXPECT_EQ(added.size, 50);
    EXPECT_TRUE(added.allowZeroLength);
    EXPECT_FALSE(added.required);
    EXPECT_THROW(db->GetFieldInfo("TestData", "不测"), DaoException);

    EXPECT_TRUE(app.SyncTestDataColumns());
    EXPECT_EQ(columns(), before + 1);
}

TEST_F(CHemraAppRecords, NextSerialOfDay)
{
    EXPECT_EQ(app.GetNextSerialOfDay(day), 1);
    addRecord(3, day);
    addRecord(17, day);
    addRecord(5, day);
    addRecord(40, day.addDays(1));
    // The result is the day's highest number plus one, 17 + 1, whatever the order of insertion.
    // The 40 belongs to the next day and does not count.
    EXPECT_EQ(app.GetNextSerialOfDay(day), 18);
    EXPECT_EQ(app.GetNextSerialOfDay(day.addDays(-1)), 1);
}

TEST_F(CHemraAppRecords, GetTestRecordFindsOrCreatesWithViscRows)
{
    const int rates = count("SELECT COUNT(*) AS n FROM ShearRate");
    // With no shear rates the comparisons with rates below would hold even if no Visc row were
    // made.
    ASSERT_GT(rates, 0);

    // With false as the last argument a missing record is reported as null and nothing is
    // inserted.
    EXPECT_EQ(app.GetTestRecord(1, day, false), nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM TestData"), 0);

    // serial -1 on an empty day creates record 1 with a Visc row per shear rate.
    std::unique_ptr<CHemraRecordset> rs = app.GetTestRecord(-1, day, true);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->GetFieldInt("序号"), 1);
    EXPECT_EQ(rs->GetFieldValue("日期").dateTime().date(), day);
    EXPECT_TRUE(rs->GetFieldValue("性别").toBool());
    const int id = rs->GetFieldInt("TestDataID");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Visc WHERE TestDataID = ?", {DaoValue(id)}), rates);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Visc WHERE TestDataID = ? AND ShearRate = 200", {DaoValue(id)}), 1);

    // Found again without a second record or more Visc rows.
    rs = app.GetTestRecord(1, day, true);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->GetFieldInt("TestDataID"), id);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM TestData"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Visc"), rates);

    // An existing record without Visc rows gets them.
    addRecord(7, day);
    // The false only forbids making a new record. Missing Visc rows are still added to one that
    // exists.
    rs = app.GetTestRecord(7, day, false);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Visc WHERE TestDataID = ?", {DaoValue(rs->GetFieldInt("TestDataID"))}),
              rates);

    // serial -1 is the next number of the day.
    rs = app.GetTestRecord(-1, day, true);
    // The day holds 1 and 7, so the next is 8. The gap from 2 to 6 is not filled.
    EXPECT_EQ(rs->GetFieldInt("序号"), 8);
}

// A record is made with all its Visc rows or not at all; a record that an older program
// left with only some of them gets the others when it is read.
TEST_F(CHemraAppRecords, GetTestRecordMakesTheRecordAndItsViscRowsTogether)
{
    const int rates = count("SELECT COUNT(*) AS n FROM ShearRate");
    // The trigger lets three Visc rows in and refuses the next, so the failure comes after the
    // TestData row was inserted. RAISE(ABORT) undoes only the failing statement, so the empty
    // TestData below shows that the whole creation was rolled back.
    db->ExecuteScript("CREATE TRIGGER Full BEFORE INSERT ON Visc WHEN (SELECT COUNT(*) FROM Visc) >= 3 "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    EXPECT_THROW(app.GetTestRecord(-1, day, true), DaoException);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM TestData"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Visc"), 0);
    // A transaction left open would swallow the statements that follow.
    EXPECT_FALSE(db->InTransaction());
    db->ExecuteScript("DROP TRIGGER Full;");

    addRecord(4, day);
    // Read straight after the insert, because the Visc inserts below move the last row id on.
    const int id = int(db->LastInsertRowId());
    db->Execute("INSERT INTO Visc (TestDataID, ShearRate, Visc) SELECT ?, ShearRate, 5.5 FROM ShearRate "
                "ORDER BY ShearRate LIMIT 3",
                {DaoValue(id)});
    ASSERT_NE(app.GetTestRecord(4, day, false), nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Visc WHERE TestDataID = ?", {DaoValue(id)}), rates);
    // The value 5.5 marks the three rows that were there before. Finding all three, and as many
    // distinct shear rates as rows, shows that the gaps were filled without overwriting or
    // doubling anything.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Visc WHERE TestDataID = ? AND Visc = 5.5", {DaoValue(id)}), 3);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT ShearRate) AS n FROM Visc WHERE TestDataID = ?", {DaoValue(id)}), rates);

    // Inside a caller's transaction, a lookup that finds nothing spoils nothing.
    DaoTransaction outer(*db);
    addRecord(5, day);
    EXPECT_EQ(app.GetTestRecord(6, day, false), nullptr);
    outer.Commit();
    // Record 5 was inserted before the lookup, so a rollback inside GetTestRecord would have taken
    // it along.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM TestData WHERE 序号 = 5"), 1);
}

TEST_F(CHemraAppRecords, StoredRecordsAreAnnouncedToTheMainWindow)
{
    struct Catcher : QObject
    {
        std::vector<std::pair<UINT, WPARAM>> seen;
        // Returning false lets the event go on to the window, so watching does not change what the
        // program does.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (CMessageEvent *m = CMessageEvent::from(event))
                seen.emplace_back(m->message(), m->wParam());
            return false;
        }
    } catcher;
    app.MainWindow()->installEventFilter(&catcher);

    // A new record and its Visc rows are not announced while still empty; what is then
    // written into it is.
    std::unique_ptr<CHemraRecordset> rs = app.GetTestRecord(-1, day, true);
    ASSERT_NE(rs, nullptr);
    const int id = rs->GetFieldInt("TestDataID");
    // The messages wait in the event queue. Without this call the list would be empty whether or
    // not something had been announced.
    QCoreApplication::processEvents();
    EXPECT_TRUE(catcher.seen.empty());
    rs->Edit();
    rs->SetFieldValue("姓名", DaoValue(QStringLiteral("张三")));
    rs->Update();
    QCoreApplication::processEvents();
    // One update gives exactly one message, whose wParam is the record's TestDataID and not its
    // serial number.
    EXPECT_EQ(catcher.seen, (std::vector<std::pair<UINT, WPARAM>>{{UINT(WM_RECORD_SAVED), WPARAM(id)}}));
    app.MainWindow()->removeEventFilter(&catcher);
}
