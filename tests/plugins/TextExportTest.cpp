// The text-export family's bindings, lines and settings, with Jastel's and Ivren's
// application objects in the test itself.
#include "platform/CArchive.h"
#include "platform/Gbk.h"
#include "plugins/ivren/CIvrenApp.h"
#include "plugins/PlugInRecords.h"
#include "plugins/jastel/CJastelApp.h"
#include "support/QStringPrinter.h"

#include "PlugInFixture.h"

namespace {

// Points both applications at the same database and export file, with the ask flag off, so a test
// only has to add records and bindings before it uploads.
class TextExportTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        exportPath = TestEnv::root() + QStringLiteral("out/export.txt");
        QDir().mkpath(TestEnv::root() + QStringLiteral("out"));
        // The casts give the braced list one element type; pointers to two different classes would
        // not let the compiler deduce it.
        for (TextExport::CTextExportApp *app : {static_cast<TextExport::CTextExportApp *>(&jastel),
                                                static_cast<TextExport::CTextExportApp *>(&ivren)}) {
            app->SetDBName(dbPath.toUtf8().constData());
            app->m_bAskExport = 0;
            app->m_strExportFile = exportPath;
        }
    }

    // Appends to the application's own set, so the order of the calls is the order of the exported
    // lines. The set owns the binding; the returned pointer stays good while the binding is in the
    // set, because growing the list moves the owning pointers and not the objects.
    static TextExport::CBindItem *bind(TextExport::CTextExportApp &app, const QString &item,
                                       const QString &code, int kind = TextExport::CBindItem::kColumn,
                                       int index = 0)
    {
        auto binding = std::make_unique<TextExport::CBindItem>();
        binding->m_strDBName = item;
        binding->m_strCode = code;
        binding->m_nKind = kind;
        binding->m_nIndex = index;
        app.m_pBindItems->m_items.push_back(std::move(binding));
        return app.m_pBindItems->m_items.back().get();
    }

    // One batch over the records; the file's bytes.
    QByteArray upload(TextExport::CTextExportApp &app, const QList<int> &ids)
    {
        // The 1 lets the application show messages; with 0 a failed start stays silent, as
        // BatchStartsOnlyWithBindingsAndAFile checks.
        EXPECT_EQ(app.BeginUpload(1), 1);
        for (int id : ids)
            EXPECT_EQ(app.Upload(id, 1), 1);
        // The batch is ended before the file is read, so the bytes compared are those of a
        // finished export.
        EXPECT_EQ(app.EndUpload(), 1);
        return readFile(exportPath);
    }

    Jastel::CJastelApp jastel;
    Ivren::CIvrenApp ivren;
    QString exportPath;
};

TEST_F(TextExportTest, JastelLineIsDateKeyCodeValueInGbkWithCrLf)
{
    // Each value turns up in the line in its own form: the date as 20260305 without separators,
    // the number as 12, and the float with two decimals as 4.56.
    const int id = addRecord({{QStringLiteral("序号"), DaoValue(12)},
                              {QStringLiteral("日期"), DaoValue(QDate(2026, 3, 5))},
                              {QStringLiteral("血浆粘度"), DaoValue(4.56f)}});
    bind(jastel, QStringLiteral("血浆粘度"), QStringLiteral("A1"));
    EXPECT_EQ(upload(jastel, {id}), QByteArray("20260305/12/A1/4.56\r\n"));
    EXPECT_TRUE(prompter().calls().isEmpty());   // ask flag off: no dialog
}

TEST_F(TextExportTest, IvrenExchangeLineHasElevenFields)
{
    const int id = addRecord({{QStringLiteral("条码"), DaoValue(QStringLiteral("B0017"))},
                              {QStringLiteral("检验医生"), DaoValue(QStringLiteral("王医生"))},
                              {QStringLiteral("日期"), DaoValue(QDate(2026, 3, 5))},
                              {QStringLiteral("性别"), DaoValue(true)}});
    // The record's 性别 is true, so the male range applies. It is split at the tilde, and the upper
    // end "5.0" comes out as "5" in the expected line.
    db.Execute(QStringLiteral("UPDATE ShearRate SET MaleNormal = '3.5~5.0' WHERE ShearRate = 200"));
    // Two rows, so that index 1 has to pick the second one, shear rate 200 with 4.56, and not the
    // 9.0 of the first.
    addVisc(id, 5, 9.0f);
    addVisc(id, 200, 4.56f);
    TextExport::CBindItem *wbv = bind(ivren, QStringLiteral("全血粘度2"), QStringLiteral("WBV200"), TextExport::CBindItem::kViscosity, 1);
    wbv->m_strEnglish = QStringLiteral("WBV");
    bind(ivren, QStringLiteral("姓名"), QStringLiteral("NAME"));   // no English name, no range
    // Ten tabs make eleven fields, and a field without a value still keeps its tab. The name of
    // the first line comes from the row's shear rate, 全血粘度(200), and not from the bound 全血粘度2. Its
    // flag is 0 because 4.56 lies between 3.5 and 5.
    const QByteArray expected = Gbk::encode(QStringLiteral("B0017\tWBV200\t全血粘度(200)\tWBV\t4.56\t\t3.5\t5\t0\t王医生\t2026-03-05\r\n"
                                                           "B0017\tNAME\t姓名\t\t\t\t\t\t0\t王医生\t2026-03-05\r\n"));
    EXPECT_EQ(upload(ivren, {id}), expected);
}

TEST_F(TextExportTest, LinesOfEachRecordInBindingOrder)
{
    const int first = addRecord({{QStringLiteral("序号"), DaoValue(1)}, {QStringLiteral("日期"), DaoValue(QDate(2026, 1, 2))},
                                 {QStringLiteral("姓名"), DaoValue(QStringLiteral("Li"))}, {QStringLiteral("压积"), DaoValue(0.45f)}});
    const int second = addRecord({{QStringLiteral("序号"), DaoValue(2)}, {QStringLiteral("日期"), DaoValue(QDate(2026, 1, 2))},
                                  {QStringLiteral("姓名"), DaoValue(QStringLiteral("Wu"))}});
    // Only the first record gets a row, so a value left over from it would show up in the second
    // record's V line.
    addVisc(first, 1, 20.0f);
    bind(jastel, QStringLiteral("姓名"), QStringLiteral("N"));
    bind(jastel, QStringLiteral("压积"), QStringLiteral("H"));
    bind(jastel, QStringLiteral("全血粘度1"), QStringLiteral("V"), TextExport::CBindItem::kViscosity, 0);
    // The second record has neither 压积 nor a Visc row: its lines carry nothing of the first.
    EXPECT_EQ(upload(jastel, {first, second, 999}),
              QByteArray("20260102/1/N/Li\r\n20260102/1/H/0.45\r\n20260102/1/V/20.00\r\n"
                         "20260102/2/N/Wu\r\n20260102/2/H/\r\n20260102/2/V/\r\n"));
}

TEST_F(TextExportTest, RefreshOfRangesFlagsAndMissingValues)
{
    // The column is added here because the test needs an item with a unit and a range that the
    // table does not have yet.
    db.Execute(QStringLiteral("ALTER TABLE TestData ADD COLUMN 血糖 SINGLE"));
    const int id = addRecord({{QStringLiteral("性别"), DaoValue(true)}, {QStringLiteral("血糖"), DaoValue(6.10f)}});
    struct Case { QString range; QString low, high, flag; };
    // With the value 6.10, the range 4.2~5.6 is exceeded and gives flag "1". The text ">4" has no
    // two ends to split, so both limits stay empty and the flag is "0", although 6.10 is above 4.
    for (const Case &c : {Case{QStringLiteral("4.2~5.6"), QStringLiteral("4.2"), QStringLiteral("5.6"), QStringLiteral("1")},
                          Case{QStringLiteral(">4"), QString(), QString(), QStringLiteral("0")}}) {
        setRange(QStringLiteral("血糖"), c.range);
        // Opened inside the loop and after setRange, so that each case refreshes from record sets
        // opened on its own range.
        Database readOnly;
        readOnly.Open(dbPath, Database::Mode::ReadOnly);
        PlugIn::CHemraRecordset record(&readOnly);
        record.OpenRecord(id);
        PlugIn::CViscSet visc(&readOnly);
        visc.OpenForTest(id);
        TextExport::CBindItem item;
        item.m_strDBName = QStringLiteral("血糖");
        item.Refresh({&record, &visc, TextExport::Flavour::Jastel});
        EXPECT_EQ(item.m_strValue, QStringLiteral("6.10"));
        EXPECT_EQ(item.m_strUnit, QStringLiteral("mmol/L"));
        EXPECT_EQ(item.m_strLow, c.low) << qPrintable(c.range);
        EXPECT_EQ(item.m_strHigh, c.high) << qPrintable(c.range);
        EXPECT_EQ(item.m_strFlag, c.flag) << qPrintable(c.range);

        // A column the table lacks and a Visc row beyond the record's: empty, flag "0".
        item.m_strDBName = QStringLiteral("体外血栓干重");
        // The same item is used again on purpose: it still holds 6.10, mmol/L and the limits of
        // the refresh before, so this passes only if Refresh clears what it cannot fill.
        item.Refresh({&record, &visc, TextExport::Flavour::Jastel});
        EXPECT_EQ(item.m_strValue, QString());
        EXPECT_EQ(item.m_strUnit, QString());
        EXPECT_EQ(item.m_strFlag, QStringLiteral("0"));
        item.m_nKind = TextExport::CBindItem::kViscosity;
        // The test adds no Visc row for this record, so index 4 points past the end and must give
        // empty texts instead of a failure.
        item.m_nIndex = 4;
        item.Refresh({&record, &visc, TextExport::Flavour::Jastel});
        EXPECT_EQ(item.m_strDisplay, QString());
        // The joined text is empty only if each of its parts is, so one comparison covers them
        // all.
        EXPECT_EQ(item.m_strLow + item.m_strHigh + item.m_strValue, QString());
        // Nothing published: everything refreshed is empty.
        item.Refresh({nullptr, nullptr, TextExport::Flavour::Jastel});
        EXPECT_EQ(item.m_strKey + item.m_strDate + item.m_strValue, QString());
    }
}

TEST_F(TextExportTest, AnalysisBindingBreaksItsLineWithCrCrLf)
{
    // The text holds both characters that matter to the format: the slash, which separates the
    // fields of a line, and a line break.
    const int id = addRecord({{QStringLiteral("序号"), DaoValue(3)}, {QStringLiteral("日期"), DaoValue(QDate(2026, 1, 2))},
                              {QStringLiteral("结果分析"), DaoValue(QStringLiteral("甲/乙\r\n丙"))}});
    bind(jastel, QStringLiteral("结果分析"), QStringLiteral("R"));
    // The slash inside the value becomes a backslash, so the line still splits into four fields.
    // The inner break gets a second CR, which tells it apart from the plain CR LF that ends the
    // line.
    EXPECT_EQ(upload(jastel, {id}), Gbk::encode(QStringLiteral("20260102/3/R/甲\\乙\r\r\n丙\r\n")));
}

TEST_F(TextExportTest, BatchStartsOnlyWithBindingsAndAFile)
{
    // No bindings: the batch skips the plug-in without a word.
    EXPECT_EQ(jastel.BeginUpload(1), 0);
    // Upload refuses with 0 when no batch is open, while EndUpload returns 1 even then.
    EXPECT_EQ(jastel.Upload(1, 1), 0);   // outside a batch
    EXPECT_EQ(jastel.EndUpload(), 1);
    EXPECT_TRUE(prompter().calls().isEmpty());

    bind(jastel, QStringLiteral("姓名"), QStringLiteral("N"));
    // With the ask flag on, BeginUpload asks for the file first. No answer has been scripted, so
    // the prompter acts as a user who cancels, and the batch does not start.
    jastel.m_bAskExport = 1;
    EXPECT_EQ(jastel.BeginUpload(1), 0);   // the save dialog cancelled
    ASSERT_EQ(prompter().calls().size(), 1);
    EXPECT_EQ(prompter().calls()[0].kind, CScriptedPrompter::Kind::SaveFile);
    // The dialog starts from the file set so far.
    EXPECT_EQ(prompter().calls()[0].path, exportPath);

    // The name has no extension on purpose: the application adds ".txt" and keeps the completed
    // path as its export file.
    const QString chosen = TestEnv::root() + QStringLiteral("out/chosen");
    prompter().answerFile(chosen);
    EXPECT_EQ(jastel.BeginUpload(1), 1);
    EXPECT_EQ(jastel.m_strExportFile, chosen + QStringLiteral(".txt"));
    EXPECT_EQ(jastel.EndUpload(), 1);

    // A file that cannot be made: the message only when asked for.
    jastel.m_bAskExport = 0;
    // The folder does not exist and the export does not create it, so opening the file fails. Both
    // calls below return 0; only the argument 1 brings up the message.
    jastel.m_strExportFile = TestEnv::root() + QStringLiteral("no/such/folder/x.txt");
    prompter().clear();
    EXPECT_EQ(jastel.BeginUpload(0), 0);
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_EQ(jastel.BeginUpload(1), 0);
    EXPECT_EQ(prompter().messages().size(), 1);
}

TEST_F(TextExportTest, SettingsFileBytesAndUnreadableFiles)
{
    // The members get values that differ from the defaults where it matters, such as ask flag 0
    // against 1, so that the loading below proves something.
    jastel.m_bAskExport = 0;
    jastel.m_strExportFile = QStringLiteral("a.txt");
    jastel.m_bAskImport = 1;
    jastel.m_strImportFile = QString();
    jastel.m_strImportFields = {QStringLiteral("序号")};
    bind(jastel, QStringLiteral("血沉"), QStringLiteral("E"));

    QByteArray expected;
    // Integers take four bytes, low byte first, and a string has its length in front: 05 and then
    // the five bytes of a.txt.
    expected += QByteArray::fromHex("01" "00000000" "05") + "a.txt" + QByteArray::fromHex("01000000" "00");
    // This is how an MFC archive introduces a class it meets for the first time: ffff, the schema
    // number and the name's length as 16-bit values, then the name. The length is 10 for
    // CBindItems and 9 for CBindItem below.
    expected += QByteArray::fromHex("ffff" "0100" "0a00") + "CBindItems";
    expected += QByteArray::fromHex("0100");                                  // one binding
    expected += QByteArray::fromHex("ffff" "0100" "0900") + "CBindItem";
    expected += QByteArray::fromHex("00" "01") + "E" + QByteArray::fromHex("00000000000000000000");
    // The length counts GBK bytes and not characters, so the two characters of 血沉 give 04.
    expected += QByteArray::fromHex("04") + Gbk::encode(QStringLiteral("血沉"));
    expected += QByteArray::fromHex("00000000" "00000000");                   // index, kind
    expected += QByteArray::fromHex("01000000");                              // the set's 1
    // The list of import fields starts with a 16-bit count, here 1, followed by its strings.
    expected += QByteArray::fromHex("0100" "04") + Gbk::encode(QStringLiteral("序号"));
    // Compared as hex so that a mismatch can be read in the test output.
    EXPECT_EQ(jastel.SettingsBytes().toHex(), expected.toHex());

    const QString path = TestEnv::root() + QStringLiteral("Jastel.Config");
    ASSERT_TRUE(jastel.SaveSettings(path));
    EXPECT_EQ(readFile(path), expected);
    // A second object does the loading, so the values checked can only come from the file.
    Jastel::CJastelApp loaded;
    ASSERT_TRUE(loaded.LoadSettings(path));
    EXPECT_EQ(loaded.m_strExportFile, QStringLiteral("a.txt"));
    EXPECT_EQ(loaded.m_bAskExport, 0);
    EXPECT_EQ(loaded.m_strImportFields, QStringList {QStringLiteral("序号")});
    ASSERT_EQ(loaded.m_pBindItems->m_items.size(), 1u);
    EXPECT_EQ(loaded.m_pBindItems->m_items[0]->m_strCode, QStringLiteral("E"));

    // A damaged or cut file keeps every default.
    for (const QByteArray &bad : {QByteArray("junk"), expected.left(expected.size() - 3)}) {
        writeFile(path, bad);
        Jastel::CJastelApp fresh;
        EXPECT_FALSE(fresh.LoadSettings(path));
        EXPECT_EQ(fresh.m_bAskExport, 1);
        EXPECT_TRUE(fresh.m_strExportFile.isEmpty());
        EXPECT_TRUE(fresh.m_pBindItems->m_items.empty());
        EXPECT_TRUE(fresh.m_strImportFields.isEmpty());
    }
}

} // namespace
