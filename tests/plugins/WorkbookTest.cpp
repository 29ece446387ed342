// The .xlsx writer on its own: sheet names as a spreadsheet application takes them,
// cells it refuses, texts XML cannot carry, read back with openpyxl.
#include "plugins/kobrin/Workbook.h"
#include "support/QStringPrinter.h"
#include "support/TestEnv.h"

#include "XlsxReader.h"

#include <gtest/gtest.h>

namespace {

// sheetNameError returns an empty text for a name it accepts, so each case compares that emptiness
// with what is expected.
TEST(Workbook, SheetNamesFollowTheSpreadsheetRules)
{
    // The names already in use. The second one is there so that 2026/03/05 is seen to fail for its
    // slashes and not as a duplicate.
    const QStringList others = {QStringLiteral("Data"), QStringLiteral("2026-03-05")};
    struct Case
    {
        QString name;
        bool taken;
    };
    // The length limit is 31 characters, tested on both sides with 31 and 32. Round brackets are
    // allowed, square ones are not.
    const Case cases[] = {
        {QString(31, u'x'), true},
        {QStringLiteral("数据(1)"), true},
        {QString(32, u'x'), false},
        {QString(), false},
        {QStringLiteral("DATA"), false},   // another's name regardless of case
        {QStringLiteral("a:b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("2026/03/05"), false},
        {QStringLiteral("a?"), false},
        {QStringLiteral("a*"), false},
        {QStringLiteral("[a"), false},
        {QStringLiteral("a]"), false},
        {QStringLiteral("'a"), false},
        {QStringLiteral("a\tb"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Workbook::sheetNameError(c.name, others).isEmpty(), c.taken) << c.name.toStdString();

    Workbook book;
    ASSERT_TRUE(book.create());
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("Sheet1")});
    EXPECT_FALSE(book.addSheet(QStringLiteral("SHEET1")));
    EXPECT_FALSE(book.errorString().isEmpty());
    // A sheet is left out of the comparison when it is renamed, otherwise changing only the case
    // would count as a duplicate. The next call fails because index 1 is past the only sheet.
    EXPECT_TRUE(book.renameSheet(0, QStringLiteral("SHEET1")));   // itself in other case
    EXPECT_FALSE(book.renameSheet(1, QStringLiteral("x")));
}

TEST(Workbook, CellsOutsideTheSheetOrTooLongAreRefused)
{
    Workbook book;
    ASSERT_TRUE(book.create());
    // Sheets count from 0, but rows and columns from 1, row first. This is the last cell an .xlsx
    // sheet has; one row or column further is refused below.
    EXPECT_TRUE(book.setCell(0, 1048576, 16384, QStringLiteral("corner")));
    // 32767 characters is the most a cell can hold.
    EXPECT_TRUE(book.setCell(0, 1, 1, QString(32767, u'x')));
    EXPECT_FALSE(book.setCell(0, 0, 1, QStringLiteral("x")));
    EXPECT_FALSE(book.setCell(0, 1048577, 1, QStringLiteral("x")));
    EXPECT_FALSE(book.setCell(0, 1, 16385, QStringLiteral("x")));
    EXPECT_FALSE(book.setCell(0, 1, 1, QString(32768, u'x')));
    EXPECT_FALSE(book.setCell(1, 1, 1, QStringLiteral("x")));
}

TEST(Workbook, TextsAreKeptAsWrittenAndTheSaveIsAWorkbookAgain)
{
    Workbook book;
    ASSERT_TRUE(book.create());
    // Each text would change if it were not stored as plain text with care: markup characters,
    // outer spaces, leading zeros, a formula, Chinese, a line break.
    const QString texts[] = {QStringLiteral("a < b & c > \"d\""), QStringLiteral("  leading and trailing  "),
                             QStringLiteral("0012"), QStringLiteral("=SUM(A1)"), QStringLiteral("全血粘度(1.00)"),
                             QStringLiteral("two\nlines")};
    int row = 1;
    // Written to column 2, so the text comes back at index 1 of its row. After six texts row is 7,
    // the row of the next cell.
    for (const QString &text : texts)
        ASSERT_TRUE(book.setCell(0, row++, 2, text));
    // XML 1.0 cannot carry the bell character, and _x0041_ looks like the format's own escape for
    // "A". Only the beginning of this text is checked below.
    ASSERT_TRUE(book.setCell(0, row, 2, QStringLiteral("bell\x07 and _x0041_")));
    const QString path = TestEnv::root() + QStringLiteral("texts.xlsx");
    ASSERT_TRUE(book.save(path));

    const XlsxContent read = ReadXlsx(path);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    const QList<QStringList> rows = read.rowsOf(QStringLiteral("Sheet1"));
    ASSERT_EQ(rows.size(), row);
    for (int i = 0; i < row - 1; ++i)
        EXPECT_EQ(rows[i].value(1), texts[i]);
    EXPECT_TRUE(rows[row - 1].value(1).startsWith(QStringLiteral("bell")));

    Workbook again;
    ASSERT_TRUE(again.openFile(path));
    EXPECT_EQ(again.sheetNames(), QStringList{QStringLiteral("Sheet1")});
    // The existing sheets of an opened file are read-only here; a sheet has to come from addSheet
    // before setCell takes it.
    EXPECT_FALSE(again.setCell(0, 1, 1, QStringLiteral("x")));   // only sheets added here
}

} // namespace

namespace {

TEST(Workbook, ASheetListWrittenWithPrefixesGetsTheNewSheetInTheSamePrefix)
{
    // openpyxl's workbook with every element of workbook.xml under the prefix "x:".
    const QString path = TestEnv::root() + QStringLiteral("prefixed.xlsx");
    // The script turns the default namespace into the prefix x and then puts it on each opening
    // and closing tag. The lookahead skips the tag that already has it.
    const QString script = QStringLiteral(R"py(
import re, sys, zipfile, openpyxl
wb = openpyxl.Workbook()
wb.active.title = "Data"
wb.active["A1"] = "kept"
wb.save(sys.argv[1] + ".in")
src = zipfile.ZipFile(sys.argv[1] + ".in")
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for name in src.namelist():
    data = src.read(name)
    if name == "xl/workbook.xml":
        text = data.decode()
        text = text.replace('<workbook xmlns="', '<x:workbook xmlns:x="')
        text = re.sub(r"<(/?)(?!x:)(\w+)", r"<\1x:\2", text)
        data = text.encode()
    out.writestr(name, data)
out.close()
)py");
    // The script prints nothing, so an empty result means success; a failed run returns a text
    // starting with "error: ".
    ASSERT_EQ(RunOpenpyxl(script, {path}), "");
    Workbook book;
    ASSERT_TRUE(book.openFile(path)) << book.errorString().toStdString();
    ASSERT_TRUE(book.addSheet(QStringLiteral("New")));
    // Index 0 is the new sheet: addSheet puts it in front of those from the file, as the order
    // New, Data below confirms.
    ASSERT_TRUE(book.setCell(0, 1, 1, QStringLiteral("new")));
    ASSERT_TRUE(book.save(path));

    const XlsxContent read = ReadXlsx(path);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(read.sheets, (QStringList{QStringLiteral("New"), QStringLiteral("Data")}));
    EXPECT_EQ(read.rowsOf(QStringLiteral("New")), QList<QStringList>{{QStringLiteral("new")}});
    EXPECT_EQ(read.rowsOf(QStringLiteral("Data")), QList<QStringList>{{QStringLiteral("kept")}});
}

} // namespace
