// Printing records to PDF through the default template, and the SVG export.
#include "TemplateFixture.h"

#include "templates/CPrintingDialog.h"
#include "templates/RecordPrinting.h"
#include "templates/TemplateHost.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QWidget>

namespace {

// Counts the page objects in the raw PDF text. The line break in the pattern keeps "/Type /Pages",
// the page tree, from being counted. A file that cannot be opened gives -1, which no expected page
// count equals.
int PdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().count("/Type /Page\n"));
}

QSizeF PdfPageSizeMm(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const auto match = QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])").match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble() * 25.4 / 72, match.captured(2).toDouble() * 25.4 / 72)
                            : QSizeF();
}

// Gives the printing code a real window as parent. The tests look at that window afterwards, to
// see that it is enabled, or search its children for the progress dialog.
class MainWindowHost : public TemplateHost
{
public:
    // The method is const while callers need a changeable widget, hence the cast on the member.
    QWidget *MainWindow() const override { return const_cast<QWidget *>(&window); }
    QWidget window;
};

} // namespace

// Every test starts with four records, the default template "Report" and a printer that writes to
// a PDF file. The page counts expected below all follow from these four records.
class PrintingTest : public TemplateDbFixture
{
protected:
    void SetUp() override
    {
        TemplateDbFixture::SetUp();
        TemplateHost::setInstance(&host);
        library.SetFolder(TestEnv::programFolder());
        CPTDoc doc;
        auto value = std::make_unique<CPTFieldValue>();
        value->SetItemName(QStringLiteral("姓名"));
        value->SetBoundsXYWH(0, 0, 60, 10, 0);
        // The document takes ownership here; value is empty afterwards.
        doc.m_objects.push_back(std::move(value));
        auto esr = std::make_unique<CPTFieldValue>();
        esr->SetItemName(QStringLiteral("血沉"));
        esr->SetBoundsXYWH(0, 20, 60, 10, 0);
        doc.m_objects.push_back(std::move(esr));
        // The file has to exist before RefreshTemplateList looks for it. The default template is
        // then chosen by the file's name without its extension.
        ASSERT_TRUE(doc.OnSaveDocument(TestEnv::programFolder() + "Report.ptp"));
        library.RefreshTemplateList();
        CPTDocTemplate::SetDefaultTemplateName(QStringLiteral("Report"));
        // The records differ only in their name. The value 18 with 性别 true lies above the men's
        // limit of 15, which gives the arrow that the SVG test looks for.
        for (const char *name : {"甲", "乙", "丙", "丁"})
            ids.push_back(addRecord({{"姓名", name}, {"血沉", 18.0f}, {"性别", true}}));
        // The same printer serves several prints in one test. Each print replaces the file, so
        // PdfPages sees the last print alone.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }
    void TearDown() override
    {
        // The host is a member of this fixture and dies with it, so the global pointer is cleared
        // first. The default template name is global too and would otherwise carry over into the
        // next test.
        TemplateHost::setInstance(nullptr);
        CPTDocTemplate::SetDefaultTemplateName(QString());
        TemplateDbFixture::TearDown();
    }
    // Returns the open recordset standing on its first record, so a print started at once covers
    // all four.
    std::unique_ptr<CHemraRecordset> allRecords()
    {
        auto rs = std::make_unique<CHemraRecordset>();
        rs->Open();
        return rs;
    }

    MainWindowHost host;
    CPTDocTemplate library;
    std::vector<int> ids;
    const QString pdf = TestEnv::root() + "out.pdf";
    QPrinter printer {QPrinter::HighResolution};
};

TEST_F(PrintingTest, EveryRecordFromTheCurrentOnePrintsAPage)
{
    // Without this answer the print dialog counts as cancelled and PrintRecords returns 0, as
    // CancelledDialogOrNoTemplatePrintsNothing shows.
    TestEnv::prompter().answerPrint(true);
    auto rs = allRecords();
    // One of the four records is passed over, which leaves three to print.
    rs->MoveNext();
    EXPECT_EQ(PrintRecords(library, rs.get(), false, {}, &printer), 3);
    EXPECT_EQ(PdfPages(pdf), 3);
    // The main window must accept input again once the print is over.
    EXPECT_TRUE(host.window.isEnabled());
}

TEST_F(PrintingTest, CurrentOnlyAndAnAdvanceThatStopsAfterThree)
{
    TestEnv::prompter().answerPrint(true);
    auto rs = allRecords();
    EXPECT_EQ(PrintRecords(library, rs.get(), true, {}, &printer), 1);
    EXPECT_EQ(PdfPages(pdf), 1);

    TestEnv::prompter().answerPrint(true);
    rs->MoveFirst();
    int calls = 0;
    // Takes the place of the normal step to the next record and runs after each page. A result of
    // 0 ends the print: the calls return 1, 1 and 0, so three pages come out and the fourth record
    // stays unprinted.
    const PrintAdvance advance = [&calls](CHemraRecordset *&recordset) {
        recordset->MoveNext();
        return ++calls < 3 ? 1 : 0;
    };
    EXPECT_EQ(PrintRecords(library, rs.get(), false, advance, &printer), 3);
    EXPECT_EQ(PdfPages(pdf), 3);
}

// The print dialog's page range numbers the pages from its first page on; every record
// from the current one still prints.
TEST_F(PrintingTest, ThePageRangeNumbersThePagesAndPrintsTheSameRecords)
{
    // The expected texts hold one entry per printed page. A range of 3 to 4 still gives four
    // pages, numbered 3 to 6.
    struct Case
    {
        int from, to;
        QStringList numbers;
    };
    const Case cases[] = {
        {0, 0, {"第 1 页", "第 2 页", "第 3 页", "第 4 页"}},
        {3, 4, {"第 3 页", "第 4 页", "第 5 页", "第 6 页"}},
    };
    for (const Case &c : cases) {
        printer.setPrintRange(c.from > 0 ? QPrinter::PageRange : QPrinter::AllPages);
        printer.setFromTo(c.from, c.to);
        TestEnv::prompter().answerPrint(true);
        QStringList numbers;
        // Runs while the progress dialog still shows the page just printed, so the text is read
        // before moving on. It returns 1 even after the last record, which leaves it to
        // PrintRecords to stop at the end of the recordset.
        const PrintAdvance advance = [&numbers, this](CHemraRecordset *&recordset) {
            if (auto *progress = host.window.findChild<CPrintingDialog *>())
                numbers << progress->PageText();
            recordset->MoveNext();
            return 1;
        };
        auto rs = allRecords();
        EXPECT_EQ(PrintRecords(library, rs.get(), false, advance, &printer), 4) << c.from;
        EXPECT_EQ(PdfPages(pdf), 4) << c.from;
        EXPECT_EQ(numbers, c.numbers) << c.from;
    }
    // Counting down when the to-page lies below the first page, never below the minimum.
    QPrinter down;
    down.setPrintRange(QPrinter::PageRange);
    down.setFromTo(2, 2);
    PageNumbering numbering = PageNumbering::FromPrinter(down, 1, 0xFFFF);
    EXPECT_EQ(numbering.Number(0), 2u);
    // The from-page 2 is raised to the minimum 3. The to-page 2 then lies below it, so the step
    // becomes -1.
    numbering = PageNumbering::FromPrinter(down, 3, 10);
    EXPECT_EQ(numbering.first, 3u);
    EXPECT_EQ(numbering.step, -1);
    // 3 - 1 would be 2, below the minimum, so the number stays at 3.
    EXPECT_EQ(numbering.Number(1), 3u);
    // With a maximum of 1 the from-page 2 is lowered to 1.
    numbering = PageNumbering::FromPrinter(down, 1, 1);
    EXPECT_EQ(numbering.first, 1u);
}

TEST_F(PrintingTest, CancelledDialogOrNoTemplatePrintsNothing)
{
    auto rs = allRecords();
    EXPECT_EQ(PrintRecords(library, rs.get(), false, {}, &printer), 0);   // the dialog cancelled
    // A cancelled dialog must not leave even an empty file behind.
    EXPECT_FALSE(QFile::exists(pdf));
    CPTDocTemplate::SetDefaultTemplateName(QStringLiteral("Gone"));
    EXPECT_EQ(PrintRecords(library, rs.get(), false, {}, &printer), 0);
    EXPECT_EQ(PrintRecords(library, nullptr, false, {}, &printer), 0);
}

TEST_F(PrintingTest, CustomPaperSize)
{
    CPTDoc doc;
    // With paper size 0 the document's own measures apply. The paper is given in tenths of a
    // millimetre and the page in millimetres, so 1000 and 100 both mean 100 mm.
    doc.m_paperSize = 0;
    doc.m_paperWidth = 1000;
    doc.m_paperLength = 2000;
    doc.m_pageWidth = 100;
    doc.m_pageHeight = 200;
    ASSERT_TRUE(doc.OnSaveDocument(TestEnv::programFolder() + "Small.ptp"));
    library.RefreshTemplateList();
    CPTDocTemplate::SetDefaultTemplateName(QStringLiteral("Small"));
    TestEnv::prompter().answerPrint(true);
    auto rs = allRecords();
    EXPECT_EQ(PrintRecords(library, rs.get(), true, {}, &printer), 1);
    const QSizeF size = PdfPageSizeMm(pdf);
    // The tolerance covers rounding to whole points: 100 mm is 283.46 points, and 283 points are
    // 99.84 mm.
    EXPECT_NEAR(size.width(), 100, 0.5);
    EXPECT_NEAR(size.height(), 200, 0.5);
}

TEST_F(PrintingTest, DatabaseErrorAbortsThePrintAndTheExportWithItsMessage)
{
    // The analysis text reads the record's Visc rows and lets their errors through.
    CPTDoc doc;
    PTObjectList list;
    CreateAnalyseResultObjects(list, QStringLiteral("分析结果"), 0, 0);
    doc.m_objects = std::move(list);
    ASSERT_TRUE(doc.OnSaveDocument(TestEnv::programFolder() + "Analysis.ptp"));
    library.RefreshTemplateList();
    CPTDocTemplate::SetDefaultTemplateName(QStringLiteral("Analysis"));
    auto rs = allRecords();
    // The table goes only after the records are open, so the failure comes while the page is being
    // drawn and not when the recordset is opened.
    data.Execute(QStringLiteral("DROP TABLE Visc"));

    TestEnv::prompter().answerPrint(true);
    EXPECT_EQ(PrintRecords(library, rs.get(), false, {}, &printer), 0);
    EXPECT_TRUE(host.window.isEnabled());
    // The first record's error ends the whole print. Going on would have given one message for
    // each of the four records.
    ASSERT_EQ(TestEnv::prompter().messages().size(), 1);
    EXPECT_EQ(TestEnv::prompter().messages()[0], QStringLiteral("数据库操作失败: 数据库中没有表 Visc."));

    const QString svg = TestEnv::root() + "broken.svg";
    EXPECT_FALSE(ExportRecord(library, rs.get(), svg));
    // The messages add up over the test: one from the print, one from the export.
    EXPECT_EQ(TestEnv::prompter().messages().size(), 2);
    EXPECT_FALSE(QFile::exists(svg));
}

TEST_F(PrintingTest, SvgExportHasThePageOnWhiteWithTheValueAndItsMark)
{
    auto rs = allRecords();
    const QString svg = TestEnv::root() + "record.svg";
    ASSERT_TRUE(ExportRecord(library, rs.get(), svg));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("width=\"210mm\" height=\"297mm\""))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("甲")));
    EXPECT_TRUE(text.contains(QStringLiteral("18.00↑")));
    // The colour may be written in either case, so the search ignores it.
    EXPECT_TRUE(text.contains(QStringLiteral("#ffffff"), Qt::CaseInsensitive));
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());

    CPTDocTemplate::SetDefaultTemplateName(QStringLiteral("Gone"));
    const QString none = TestEnv::root() + "none.svg";
    EXPECT_FALSE(ExportRecord(library, rs.get(), none));
    EXPECT_TRUE(TestEnv::prompter().messages().contains(QStringLiteral("打印失败!")));
    EXPECT_FALSE(QFile::exists(none));
}
