// The day and month list reports and their column file.
#include "TemplateFixture.h"

#include "brontil/SongFont.h"
#include "templates/ListReport.h"

#include <QPrinter>

namespace {

// The placeholders take the first and last date. Sorting by date and then by serial number keeps
// the records of one day together, which the tests of the date headings rely on.
const QString kQuery = QStringLiteral("SELECT * FROM TestData WHERE [日期] BETWEEN ? AND ? ORDER BY [日期], [序号]");

QStringList Texts(const ReportPage &page)
{
    QStringList texts;
    for (const ReportText &text : page.texts)
        texts.append(text.text);
    return texts;
}

} // namespace

class ListReportTest : public TemplateDbFixture
{
protected:
    void SetUp() override
    {
        TemplateDbFixture::SetUp();
        // Four rates are left, so the whole blood entry of the default columns becomes four
        // columns and the total is a known twelve.
        data.Execute(QStringLiteral("DELETE FROM ShearRate WHERE ShearRate NOT IN (1, 5, 30, 200)"));
        // 300 / 0.0254 = 11811 dots per metre, at which 2480 x 3508 pixels measure 210 x 297 mm.
        image.setDotsPerMeterX(11811);   // 300 dpi
        image.setDotsPerMeterY(11811);
    }
    ReportData read(const QStringList &columns)
    {
        // The range covers the whole of 2026 and so takes in every record these tests add.
        return ReadReportData(data, kQuery, {QDate(2026, 1, 1), QDate(2026, 12, 31)}, columns);
    }
    std::vector<ReportPage> layout(const ReportData &report)
    {
        return LayoutListReport(report, &image, image.size(), MakeSongFont(14), MakeSongFont(10));
    }
    int addDay(QDate day, int serial, const char *name)
    {
        return addRecord({{"日期", day}, {"序号", serial}, {"姓名", name}, {"性别", true}, {"年龄", 30}});
    }

    QImage image {2480, 3508, QImage::Format_RGB32};   // A4 at 300 dpi
};

TEST_F(ListReportTest, WholeBloodBecomesOneColumnARate)
{
    const int id = addDay(QDate(2026, 3, 1), 1, "甲");
    addVisc(id, 1, 16.5f);
    addVisc(id, 30, 6.1f);   // none at 5 and 200: their cells stay empty
    ReportData report = read(DefaultReportColumns());
    report.company = QStringLiteral("医院");
    report.title = QStringLiteral("血液粘度日报表");
    EXPECT_EQ(report.rateTexts, (QStringList{"1", "5", "30", "200"}));
    ASSERT_EQ(report.records.size(), 1u);
    // viscs runs parallel to rateTexts, with an empty string where the record has no value at that
    // rate. Values have two decimals and are padded on the left to six characters.
    EXPECT_EQ(report.records[0].viscs, (QStringList{" 16.50", "", "  6.10", ""}));

    const auto pages = layout(report);
    ASSERT_EQ(pages.size(), 1u);
    const QStringList texts = Texts(pages[0]);
    for (const char *heading : {"序号", "全血1", "全血5", "全血30", "全血200", "临床诊断"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(heading))) << heading;
    // Every heading cell is one of twelve equal columns inside the margins.
    const ReportText &first = *std::find_if(pages[0].texts.begin(), pages[0].texts.end(),
                                            [](const ReportText &t) { return t.text == QStringLiteral("序号"); });
    const ReportText &last = *std::find_if(pages[0].texts.begin(), pages[0].texts.end(),
                                           [](const ReportText &t) { return t.text == QStringLiteral("临床诊断"); });
    // With twelve equal columns the last starts exactly 11 widths after the first, with no
    // rounding left over.
    EXPECT_EQ(last.rect.left() - first.rect.left(), 11 * first.rect.width());
    EXPECT_TRUE(texts.contains(QStringLiteral(" 16.50")));
    EXPECT_EQ(texts.last(), QStringLiteral("1"));   // the page number
}

TEST_F(ListReportTest, TwoDaysOnAPageGiveTwoDateHeadings)
{
    addDay(QDate(2026, 3, 1), 1, "甲");
    addDay(QDate(2026, 3, 1), 2, "乙");
    addDay(QDate(2026, 3, 2), 1, "丙");
    const auto pages = layout(read({QStringLiteral("姓名")}));
    ASSERT_EQ(pages.size(), 1u);
    const QStringList texts = Texts(pages[0]);
    EXPECT_EQ(texts.filter(QStringLiteral("日期:")).size(), 2);
    // The column headings are repeated under each date, so the one column asked for appears twice.
    EXPECT_EQ(texts.count(QStringLiteral("姓名")), 2);
    EXPECT_LT(texts.indexOf(QStringLiteral("乙")), texts.indexOf(QStringLiteral("丙")));
}

TEST_F(ListReportTest, ManyRecordsFillSeveralPages)
{
    for (int i = 1; i <= 120; ++i)
        addDay(QDate(2026, 3, 1), i, "甲");
    const auto pages = layout(read(DefaultReportColumns()));
    ASSERT_GT(pages.size(), 1u);
    // The rows are counted over all the pages, so a record dropped or repeated at a page break
    // changes the total.
    int rows = 0;
    for (const ReportPage &page : pages)
        rows += int(Texts(page).count(QStringLiteral("甲")));
    EXPECT_EQ(rows, 120);
    EXPECT_EQ(Texts(pages[1]).last(), QStringLiteral("2"));
    EXPECT_EQ(Texts(pages[1]).filter(QStringLiteral("日期:")).size(), 1);   // every page starts with its date
}

TEST_F(ListReportTest, NoColumnsOrNoRatesGiveTheHeadingsAlone)
{
    addDay(QDate(2026, 3, 1), 1, "甲");
    // Both passes end up with no columns: first an empty list, then the whole blood entry with its
    // rates deleted. The first pass runs a statement that changes nothing, so the rates are still
    // there. A record exists each time, so the lack of a table comes from the columns and not from
    // the data.
    for (const QStringList &columns : {QStringList{}, QStringList{kWholeBloodColumn}}) {
        data.Execute(columns.isEmpty() ? QStringLiteral("SELECT 1") : QStringLiteral("DELETE FROM ShearRate"));
        ReportData report = read(columns);
        report.company = QStringLiteral("医院");
        const auto pages = layout(report);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0].lines.empty());
        EXPECT_TRUE(Texts(pages[0]).contains(QStringLiteral("医院")));
    }
}

// The heading alone is taller than a page, so no room is left for rows. Each page must still take
// one record, which makes three pages for three records; the layout has to move on even when
// nothing fits.
TEST_F(ListReportTest, TallHeadingStillPrintsARecordAPage)
{
    for (int i = 1; i <= 3; ++i)
        addDay(QDate(2026, 3, 1), i, "甲");
    ReportData report = read({QStringLiteral("姓名")});
    report.company = QString(4000, QChar(0x62A5));   // taller than the page
    const auto pages = layout(report);
    EXPECT_EQ(pages.size(), 3u);
}

TEST_F(ListReportTest, ColumnFile)
{
    const QString folder = TestEnv::programFolder();
    QStringList columns;
    EXPECT_FALSE(SerializeReportColumns(folder, columns, false));   // missing: the defaults, no message
    EXPECT_EQ(columns, DefaultReportColumns());
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());

    QStringList mine = {QStringLiteral("姓名"), kWholeBloodColumn};
    ASSERT_TRUE(SerializeReportColumns(folder, mine, true));
    // Reading appends to the list it is given, so the x stays in front. A caller that wants the
    // file's columns alone has to pass an empty list.
    QStringList back = {QStringLiteral("x")};
    EXPECT_TRUE(SerializeReportColumns(folder, back, false));
    EXPECT_EQ(back, (QStringList{"x", QStringLiteral("姓名"), kWholeBloodColumn}));

    // An archive that opens with a different text. It is refused with a message, whereas the
    // absent file above was silent; both return false and fill in the defaults.
    QByteArray other;
    {
        CArchive ar(&other);
        ar.WriteString(QStringLiteral("别的文件"));
        ar << qint32(1);
        ar.WriteStringArray({QStringLiteral("姓名")});
    }
    WriteFile(folder + kReportColumnFile, other);
    QStringList defaults;
    EXPECT_FALSE(SerializeReportColumns(folder, defaults, false));
    EXPECT_EQ(defaults, DefaultReportColumns());
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList{QStringLiteral("不是有效的报表文件!")});
}

TEST_F(ListReportTest, PrintsToPdfRefusesPrintingToAFileAndReportsNoRecords)
{
    const QString pdf = TestEnv::root() + "report.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const QList<DaoValue> range = {QDate(2026, 3, 1), QDate(2026, 3, 31)};

    auto &prompter = TestEnv::prompter();
    EXPECT_EQ(PrintListReport(ID_REPORT_DAY, data, kQuery, range, {}, {}, DefaultReportColumns(), {}, &printer), 0);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("没有记录!")});

    addDay(QDate(2026, 3, 1), 1, "甲");
    prompter.answerPrint(true);
    EXPECT_EQ(PrintListReport(ID_REPORT_MONTH, data, kQuery, range, QDate(2026, 3, 1), QDate(2026, 3, 31),
                              DefaultReportColumns(), QStringLiteral("医院"), &printer),
              1);
    EXPECT_TRUE(QFile::exists(pdf));

    // Drops the earlier messages, since the check below compares the whole list.
    prompter.clear();
    QPrinter plain(QPrinter::HighResolution);
    prompter.answerPrintToFile(TestEnv::root() + "chosen.pdf");
    // The record added above is still in the range, so this 0 comes from choosing a file in the
    // print dialog, which is refused before anything is written. The first printer had its PDF
    // output set by the caller, and that does print.
    EXPECT_EQ(PrintListReport(ID_REPORT_DAY, data, kQuery, range, {}, {}, DefaultReportColumns(), {}, &plain), 0);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("不支持打印到文件!")});
    EXPECT_FALSE(QFile::exists(TestEnv::root() + "chosen.pdf"));
}
