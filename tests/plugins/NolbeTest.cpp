// Nolbe's copies into a Zorvik database (a SQLite file with the table [Checks]) and
// Pastri's into a Yemba database (the table [patient]).
#include "app/CNetDevice.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "plugins/nolbe/CConfigDlg.h"
#include "plugins/nolbe/CNolbeApp.h"
#include "plugins/pastri/CPastriApp.h"
#include "support/QStringPrinter.h"
#include "support/RenderingPath.h"

#include "PlugInFixture.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Runs two export plug-ins against a SQLite target: a record goes into the laboratory database db,
// UploadToTarget copies it into one row of the target, and rows() reads that row back. The two
// databases are separate, so a change made in db shows in the target only after the next upload.
// Uploading again under the same key edits the earlier row, and a changed key adds another.
// PastriTest reuses the records and the target file with a table of its own. Some tests load the
// built modules instead and call them as the host does.
class NolbeTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        targetPath = TestEnv::root() + QStringLiteral("zorvik.db");
        // A file left from an earlier run would already hold [Checks], and creating the table
        // would fail.
        QFile::remove(targetPath);
        target.Create(targetPath);
        // [NO] is the integer primary key, so SQLite numbers the rows itself when an insert leaves
        // it out.
        QString columns = QStringLiteral("[NO] INTEGER PRIMARY KEY, [CheckDate] DATETIME, [CheckNum] TEXT(255), "
                                         "[RecordNum] TEXT(255), [Name] TEXT(255), [Result] MEMO");
        for (const char *column : {"BloodValueHighHigh", "BloodValueHigh", "BloodValueMiddle", "BloodValueLow",
                                   "PlasmaValue", "Para1", "Para2", "ESR", "Press", "HighShearVisc", "LowShearVisc",
                                   "Rigidity", "Assemble", "EquationK", "HighShearOppositeVisc", "LowShearOppositeVisc",
                                   "TransformTK", "Proteid", "Cholesterin", "Glyceride", "Albumen", "Bloodsugar",
                                   "ThrombusLen", "ThrombusdryWeight", "PlateletAdhere", "Electrophoresis",
                                   "PlateletAssemble"})
            columns += QStringLiteral(", [%1] SINGLE").arg(QString::fromLatin1(column));
        target.Execute(QStringLiteral("CREATE TABLE [Checks] (%1)").arg(columns));
        // The laboratory items the workstation adds as text columns when they are in use.
        for (const char *item : {"纤维蛋白原", "血胆固醇", "甘油三脂", "高密脂蛋白", "血糖", "体外血栓长度",
                                 "体外血栓干重", "血小板粘附率", "红细胞电泳", "血小板聚集率"}) {
            // Adding a column that exists throws. Catching it inside the loop lets the remaining
            // items be added, so all ten columns are there afterwards whatever the delivered
            // database holds.
            try {
                db.Execute(QStringLiteral("ALTER TABLE TestData ADD COLUMN [%1] TEXT").arg(QString::fromUtf8(item)));
            } catch (const DaoException &) {
                // Delivered already.
            }
        }
        // The app reads from the laboratory database and writes to m_strTarget. The tests look at
        // the same target file through their own connection.
        app.SetDBName(dbPath.toUtf8().constData());
        app.m_strTarget = targetPath;
    }

    int record(int number, const QList<std::pair<QString, DaoValue>> &values = {})
    {
        // Date and number identify a record in the target, so both are always filled in. The date
        // is fixed; tests tell records apart by number.
        QList<std::pair<QString, DaoValue>> all = {{QStringLiteral("日期"), DaoValue(QDate(2026, 3, 5))},
                                                   {QStringLiteral("序号"), DaoValue(number)}};
        return addRecord(all + values);
    }

    // The rows of the table in order, the named columns of each.
    QList<QList<DaoValue>> rows(const QStringList &columns, const QString &table = QStringLiteral("Checks"))
    {
        QList<QList<DaoValue>> result;
        Recordset rs(&target);
        // Rowid order is the order of insertion here. [Checks] has it as [NO], while [patient]
        // declares no such key and relies on the hidden rowid, so one query serves both tables.
        rs.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QList<DaoValue> row;
            for (const QString &column : columns)
                row << rs.GetFieldValue(column);
            result << row;
        }
        return result;
    }

    QString targetPath;
    Database target;
    Nolbe::CNolbeApp app;
};

// Two decimals with halves rounded away from zero. 1.125 is exact in binary and so a true tie: it
// gives 1.13, where rounding half to even would give 1.12.
TEST_F(NolbeTest, RoundingRule)
{
    for (const auto &[in, out] : {std::pair(3.14159f, 3.14f), std::pair(1.125f, 1.13f), std::pair(1.124f, 1.12f),
                                  std::pair(0.0f, 0.0f), std::pair(17.555f, 17.56f)})
        EXPECT_FLOAT_EQ(Nolbe::Round2(in), out) << in;
}

TEST_F(NolbeTest, SameRecordTwiceWritesOneRowAndAChangedKeyANewOne)
{
    // 血糖 lives in a text column while 血浆粘度 and 血沉 are numbers. The 12-byte blob is on purpose not
    // the 8 bytes of a parameter pair.
    const int id = record(7, {{QStringLiteral("血浆粘度"), DaoValue(3.14159f)}, {QStringLiteral("血沉"), DaoValue(17.555f)},
                              {QStringLiteral("血糖"), DaoValue(5.5f)}, {QStringLiteral("全血粘度数据"), DaoValue(QByteArray(12, '\1'))}});
    // The four BloodValue columns are filled by position from the highest shear rate down: 200
    // goes to HighHigh, 30 to High, 1 to Middle, and Low has no row left. The rate itself does not
    // choose the column, and neither does the order of insertion.
    addVisc(id, 200, 4.5f);
    addVisc(id, 1, 20.0f);
    addVisc(id, 30, 0.0f);
    ASSERT_EQ(app.UploadToTarget(id), 1);
    // The same change to 0 has two effects on the second upload: the plasma value is cleared to
    // NULL, while the laboratory item leaves what the target already holds.
    db.Execute(QStringLiteral("UPDATE TestData SET 血糖 = 0, 血浆粘度 = 0 WHERE TestDataID = ?"), {id});
    ASSERT_EQ(app.UploadToTarget(id), 1);

    const QStringList columns = {"CheckNum", "BloodValueHighHigh", "BloodValueHigh", "BloodValueMiddle", "BloodValueLow",
                                 "PlasmaValue", "ESR", "Bloodsugar", "Para1", "Para2", "Press"};
    QList<QList<DaoValue>> got = rows(columns);
    // Two uploads, one row: the second found the first by its key and edited it.
    ASSERT_EQ(got.size(), 1);
    const QList<DaoValue> &row = got[0];
    EXPECT_EQ(row[0].text(), QStringLiteral("7"));
    EXPECT_FLOAT_EQ(row[1].toFloat(), 4.5f);
    EXPECT_TRUE(row[2].isNull());   // a zero viscosity in the second row
    EXPECT_FLOAT_EQ(row[3].toFloat(), 20.0f);
    EXPECT_TRUE(row[4].isNull());   // three rows only
    EXPECT_TRUE(row[5].isNull());   // 血浆粘度 0
    // 血沉 is copied as it is; rounded to two decimals it would be 17.56.
    EXPECT_FLOAT_EQ(row[6].toFloat(), 17.555f);
    EXPECT_FLOAT_EQ(row[7].toFloat(), 5.5f);   // a 0 keeps the earlier value
    // Without a parameter pair both columns get 0, not NULL.
    EXPECT_FLOAT_EQ(row[8].toFloat(), 0.0f);   // 12 bytes: no parameters
    EXPECT_FLOAT_EQ(row[9].toFloat(), 0.0f);
    EXPECT_TRUE(row[10].isNull());

    // The number is part of the key. No row has 8 yet, so one is added, and the row written for 7
    // stays behind.
    db.Execute(QStringLiteral("UPDATE TestData SET 序号 = 8 WHERE TestDataID = ?"), {id});
    ASSERT_EQ(app.UploadToTarget(id), 1);
    got = rows({"CheckNum"});
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1][0].text(), QStringLiteral("8"));
}

// Without the barcode column the upload still works and finds its row by date and number alone.
TEST_F(NolbeTest, ParametersOfEightBytesAndAMissingBarcodeColumn)
{
    QByteArray model;
    for (float v : {1.5f, 2.25f})
        model.append(reinterpret_cast<const char *>(&v), 4);
    const int id = record(1, {{QStringLiteral("全血粘度数据"), DaoValue(model)}});
    db.Execute(QStringLiteral("ALTER TABLE TestData DROP COLUMN [条码]"));
    // A row that the plug-in did not write, with the same date and the number as text. The upload
    // must edit it and leave its RecordNum, for which there is no source now, at R1.
    target.Execute(QStringLiteral("INSERT INTO [Checks] (CheckDate, CheckNum, RecordNum) VALUES (?, '1', 'R1')"),
                   {DaoValue(QDate(2026, 3, 5))});
    ASSERT_EQ(app.UploadToTarget(id), 1);
    const QList<QList<DaoValue>> got = rows({"Para1", "Para2", "RecordNum"});
    ASSERT_EQ(got.size(), 1);
    // Eight bytes are two floats, the first for Para1 and the second for Para2.
    EXPECT_FLOAT_EQ(got[0][0].toFloat(), 1.5f);
    EXPECT_FLOAT_EQ(got[0][1].toFloat(), 2.25f);
    EXPECT_EQ(got[0][2].text(), QStringLiteral("R1"));
}

TEST_F(NolbeTest, MissingOrEmptyTargetFailsAndAutomaticUploadsStayQuiet)
{
    const int id = record(1);
    const QString module = installPlugIn(QStringLiteral("Nolbe"));
    CNetDevice device;
    ASSERT_TRUE(device.Load(module)) << qPrintable(device.errorString());
    EXPECT_EQ(device.Description(), QStringLiteral("导出到Zorvik数据库"));
    EXPECT_TRUE(device.AutoUpdate());   // the default
    device.SetDBName(dbPath);
    // The module's target is empty: it fails, the automatic call silently.
    EXPECT_FALSE(device.Upload(id, 0));
    EXPECT_TRUE(prompter().messages().isEmpty());
    // The flag changes only what is shown: the upload fails both times, and just this call adds a
    // message.
    EXPECT_FALSE(device.Upload(id, 1));
    EXPECT_EQ(prompter().messages().size(), 1);

    app.m_strTarget = TestEnv::root() + QStringLiteral("missing.db");
    // Called directly, UploadToTarget lets the exception out; through the module the same kind of
    // failure came back as false.
    EXPECT_THROW(app.UploadToTarget(id), DaoException);
    // SQLite by default creates a file it is asked to open. A mistyped path must fail instead of
    // leaving an empty database behind.
    EXPECT_FALSE(QFile::exists(app.m_strTarget));
}

TEST_F(NolbeTest, SettingsAndDialog)
{
    app.m_strTarget = QStringLiteral("/data/zorvik.db");
    // The flag is on by default, so a 0 read back by the second object must have come from the
    // store.
    app.m_bRefresh = 0;
    app.SaveSettings();
    Nolbe::CNolbeApp other;
    other.LoadSettings();
    EXPECT_EQ(other.m_strTarget, app.m_strTarget);
    EXPECT_EQ(other.m_bRefresh, 0);

    // The dialog starts from the values passed in and hands its results back through Target() and
    // Refresh().
    Nolbe::CConfigDlg dialog(app.m_strTarget, false, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ODBC配置"));
    // The answer has to be queued before Browse asks for a file.
    prompter().answerFile(QStringLiteral("/data/other.db"));
    dialog.Browse();
    dialog.m_refresh->setChecked(true);
    EXPECT_EQ(dialog.Target(), QStringLiteral("/data/other.db"));
    EXPECT_TRUE(dialog.Refresh());
    EXPECT_TRUE(SaveRendering(dialog, QStringLiteral("nolbe-config")));
}

// Inherits the source records, the target file and rows(), and adds the other plug-in's object.
// The table is not made in SetUp because its layout differs between tests.
class PastriTest : public NolbeTest
{
protected:
    // Has to run before an upload through pastri: it makes the table and also gives the app its
    // source and target. Whether c6 exists decides which column takes the glucose value.
    void makePatientTable(bool withC6)
    {
        QString columns = QStringLiteral("[cardnum] TEXT(50), [recordnum] TEXT(50), [name] TEXT(50), [ctype] SHORT");
        for (const char *column : {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
                                   "t8", "c1", "c2", "c3", "c4", "c5", "a1", "a2", "a3", "a4", "a5", "a", "b"})
            columns += QStringLiteral(", [%1] SINGLE").arg(QString::fromLatin1(column));
        if (withC6)
            columns += QStringLiteral(", [c6] SINGLE");
        target.Execute(QStringLiteral("CREATE TABLE [patient] (%1)").arg(columns));
        pastri.SetDBName(dbPath.toUtf8().constData());
        pastri.m_strTarget = targetPath;
    }

    Pastri::CPastriApp pastri;
};

// The number is padded to three digits but never cut: 12 becomes 012 and gives an 11-character
// key, while 1234 gives 12 characters.
TEST_F(PastriTest, KeyIsTheDateAndTheNumberOfAtLeastThreeDigits)
{
    EXPECT_EQ(Pastri::RecordKey(QDate(2026, 3, 5), 12), QStringLiteral("20260305012"));
    EXPECT_EQ(Pastri::RecordKey(QDate(2026, 3, 5), 1234), QStringLiteral("202603051234"));
}

TEST_F(PastriTest, WithoutC6GlucoseGoesIntoC5AndTheRowIsEditedAgain)
{
    makePatientTable(false);
    // Both values are rounded to two decimals on the way: 5.556 arrives in c5 as 5.56 and 1.125 in
    // f5 as 1.13. The single viscosity row fills f1 and leaves f2 NULL.
    const int id = record(12, {{QStringLiteral("血糖"), DaoValue(QStringLiteral("5.556"))},
                               {QStringLiteral("血浆粘度"), DaoValue(1.125f)}});
    addVisc(id, 200, 4.5f);
    ASSERT_EQ(pastri.UploadToTarget(id), 1);
    // A zero, here as text, does not overwrite the value copied earlier.
    db.Execute(QStringLiteral("UPDATE TestData SET 血糖 = '0' WHERE TestDataID = ?"), {id});
    ASSERT_EQ(pastri.UploadToTarget(id), 1);
    const QList<QList<DaoValue>> got = rows({"recordnum", "c5", "f1", "f2", "f5", "a", "b", "ctype"}, QStringLiteral("patient"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0][0].text(), QStringLiteral("20260305012"));
    EXPECT_FLOAT_EQ(got[0][1].toFloat(), 5.56f);   // kept when 血糖 became 0
    EXPECT_FLOAT_EQ(got[0][2].toFloat(), 4.5f);
    EXPECT_TRUE(got[0][3].isNull());
    EXPECT_FLOAT_EQ(got[0][4].toFloat(), 1.13f);
    // Positions 5 to 7 are a, b and ctype. Without parameters they stay NULL, unlike Para1 and
    // Para2 in [Checks], which get 0.
    for (int i : {5, 6, 7})
        EXPECT_TRUE(got[0][i].isNull()) << i;   // no model parameters
}

// With c6 present, glucose goes there unrounded: 5.555 stays 5.555, where the table without c6
// would hold it in c5 with two decimals.
TEST_F(PastriTest, WithC6GlucoseGoesThereAndC5TakesLowDensityLipoproteinOnly)
{
    makePatientTable(true);
    QByteArray model;
    for (float v : {1.5f, 2.25f})
        model.append(reinterpret_cast<const char *>(&v), 4);
    const int id = record(3, {{QStringLiteral("血糖"), DaoValue(QStringLiteral("5.555"))},
                              {QStringLiteral("全血粘度数据"), DaoValue(model)}});
    // No 低密脂蛋白 column yet: c5 gets no glucose value.
    ASSERT_EQ(pastri.UploadToTarget(id), 1);
    QList<QList<DaoValue>> got = rows({"c5", "c6", "a", "b", "ctype"}, QStringLiteral("patient"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0][0].isNull());
    EXPECT_FLOAT_EQ(got[0][1].toFloat(), 5.555f);   // unrounded
    EXPECT_FLOAT_EQ(got[0][2].toFloat(), 1.5f);
    EXPECT_FLOAT_EQ(got[0][3].toFloat(), 2.25f);
    // ctype is 0 when the parameters are there and NULL when they are not, so the value and the
    // null state are both checked.
    EXPECT_EQ(got[0][4].toInt64(), 0);
    EXPECT_FALSE(got[0][4].isNull());

    // The source column may appear between two uploads. The next one picks it up and fills c5 of
    // the row already written, again without rounding, and c6 keeps its glucose.
    db.Execute(QStringLiteral("ALTER TABLE TestData ADD COLUMN [低密脂蛋白] TEXT"));
    db.Execute(QStringLiteral("UPDATE TestData SET 低密脂蛋白 = '2.345' WHERE TestDataID = ?"), {id});
    ASSERT_EQ(pastri.UploadToTarget(id), 1);
    got = rows({"c5", "c6"}, QStringLiteral("patient"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_FLOAT_EQ(got[0][0].toFloat(), 2.345f);
    EXPECT_FLOAT_EQ(got[0][1].toFloat(), 5.555f);
}

TEST_F(PastriTest, ModuleDescribesItselfAndFailsWithoutATarget)
{
    const int id = record(1);
    CNetDevice device;
    ASSERT_TRUE(device.Load(installPlugIn(QStringLiteral("Pastri")))) << qPrintable(device.errorString());
    EXPECT_EQ(device.Description(), QStringLiteral("导出到Yemba数据库"));
    EXPECT_TRUE(device.AutoUpdate());
    device.SetDBName(dbPath);
    // No target is stored for this module, so the upload fails, and with flag 0 it does so without
    // a message.
    EXPECT_FALSE(device.Upload(id, 0));
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// A restart: each built module reads the target and the refresh flag stored by its own
// name when it loads, and copies into that target.
TEST_F(PastriTest, TheBuiltModulesUploadIntoTheTargetTheirSettingsName)
{
    // Both tables live in the same file: [Checks] comes from SetUp and [patient] from here, so one
    // path serves both modules.
    makePatientTable(false);
    const int id = record(3);
    for (const char *name : {"Nolbe", "Pastri"}) {
        SCOPED_TRACE(name);
        // The store is opened under the module's name and must be filled before Load. Refresh is
        // set to 0, the opposite of the default, so a false AutoUpdate shows that the stored value
        // was read.
        CSettingsStore settings(QString::fromLatin1(name));
        settings.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("数据库"), targetPath);
        settings.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("Refresh"), 0);
        CNetDevice device;
        ASSERT_TRUE(device.Load(installPlugIn(QString::fromLatin1(name)))) << qPrintable(device.errorString());
        EXPECT_FALSE(device.AutoUpdate());
        device.SetDBName(dbPath);
        EXPECT_TRUE(device.Upload(id, 1));
        EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join(u'\n').toStdString();
    }
    // One row in each table: each module copied the record once and into its own table.
    EXPECT_EQ(rows({"CheckNum"}).size(), 1);
    EXPECT_EQ(rows({"recordnum"}, QStringLiteral("patient")).size(), 1);
}

} // namespace
