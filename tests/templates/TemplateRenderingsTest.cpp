// Writes renderings of printed templates, the SVG export, a day report page and the
// printing dialogs into <build>/renderings/ so they can be looked at.
#include "TemplateFixture.h"

#include "brontil/SongFont.h"
#include "model/AppSettings.h"
#include "platform/CSettingsStore.h"
#include "templates/CPTSelTmpDlg.h"
#include "templates/CPrintingDialog.h"
#include "templates/ListReport.h"
#include "templates/RecordPrinting.h"

#include "support/RenderingPath.h"

#include <QSvgRenderer>

namespace {

// A template with every object kind, laid out like a laboratory's report.
void BuildReportTemplate(CPTDoc &doc)
{
    // The creation functions append to this list, and back() then adjusts the object added last.
    // The order is also the painting order.
    PTObjectList &list = doc.m_objects;
    CreateComNameObject(list, QString(), 65, 8);
    // A bare number, unlike the "5mm" of the title below, so the two sizes are held in different
    // units.
    list.back()->SetFontSizeText("16");
    list.back()->SetBold(true);
    auto title = std::make_unique<CPTLabel>();
    title->SetBoundsXYWH(55, 22, 100, 8, 0);
    title->SetText(QStringLiteral("血液流变学检测报告单"));
    title->SetFontSizeText("5mm");
    title->SetFaceName(QStringLiteral("宋体"));
    list.push_back(std::move(title));
    auto rule = std::make_unique<CPTLine>();
    rule->SetBoundsXYWH(10, 32, 190, 0, 0);
    rule->SetPenWidth(0.5f);
    list.push_back(std::move(rule));
    CreateInfoItemObjects(list, QStringLiteral("姓名"), 10, 35);
    CreateInfoItemObjects(list, QStringLiteral("性别"), 100, 35);
    CreateInfoItemObjects(list, QStringLiteral("年龄"), 10, 44);
    CreateInfoItemObjects(list, QStringLiteral("序号"), 100, 44);
    // The rows lie 9 mm apart, at 55 + 9 × i: 64, 73, 82 and 91 mm.
    for (int i = 1; i <= 4; ++i)
        CreateViscObjects(list, QStringLiteral("全血粘度%1").arg(i), 10, 55 + 9 * i);
    CreateResultItemObjects(list, QStringLiteral("血浆粘度"), 10, 105);
    CreateResultItemObjects(list, QStringLiteral("血沉"), 10, 114);
    CreateResultItemObjects(list, QStringLiteral("压积"), 10, 123);
    CreateChartObject(list, QStringLiteral("粘度曲线"), 125, 60);
    // At its created width of 80 mm the chart would run to 205 mm of the 210 mm page; now it ends
    // at 200 mm, level with the rule above.
    list.back()->SetBoundsXYWH(130, 60, 70, 45, 0);
    CreateAnalyseResultObjects(list, QStringLiteral("分析结果"), 10, 135);
    list.back()->SetLineAlignment(1);   // stays at the top, as the designer's defaults leave it
    auto frame = std::make_unique<CPTRect>();
    frame->SetBoundsXYWH(48, 133, 84, 44, 0);
    // The frame is painted after the analysis text that it surrounds, so a fill would hide the
    // text.
    frame->SetFillColor(kNoFill);
    frame->SetDashStyle(1);
    frame->SetPenWidth(0.3f);
    list.push_back(std::move(frame));
    auto seal = std::make_unique<CPTCircle>();
    seal->SetBoundsXYWH(160, 140, 30, 30, 0);
    seal->SetFillColor(kNoFill);
    seal->SetPenColor(0x000000FF);
    seal->SetPenWidth(0.8f);
    list.push_back(std::move(seal));
    auto picture = std::make_unique<CPTImage>();
    QImage logo(60, 60, QImage::Format_RGB32);
    logo.fill(QColor(0x20, 0x60, 0xA0));
    QPainter logoPainter(&logo);
    logoPainter.setBrush(Qt::white);
    logoPainter.drawEllipse(10, 10, 40, 40);
    // The painter has to finish before the picture is taken from the image.
    logoPainter.end();
    picture->SetPicture(logo);
    picture->SetBoundsXYWH(12, 8, 16, 16, 0);
    list.push_back(std::move(picture));
    CreatePrintTimeObjects(list, QString(), 120, 185);
}

} // namespace

class TemplateRenderingsTest : public TemplateDbFixture
{
protected:
    int addPatient()
    {
        CSettingsStore(CSettingsStore::kWorkstation)
            .WriteProfileString(AppSettings::kSettings, AppSettings::kCompany, QStringLiteral("市第一人民医院检验科"));
        QByteArray casson;
        // The two floats are the intercept and the slope of the curve, in this order, and the
        // points below are computed from the same pair.
        CHemraRecordset::AppendFloat(casson, 1.9f);
        CHemraRecordset::AppendFloat(casson, 1.7f);
        const int id = addRecord({{"姓名", "张三"}, {"性别", true}, {"年龄", 56}, {"序号", 12},
                                  {"血浆粘度", 1.80f}, {"血沉", 9.0f}, {"压积", 0.45f},
                                  {"全血粘度数据", casson}});
        const float rates[] = {1, 5, 30, 200};
        for (float rate : rates) {
            // The square root of the viscosity is linear in 1 / sqrt(rate). At rate 1 the root is
            // 1.9 + 1.7 = 3.6 and the viscosity 12.96; at rate 200 they are about 2.02 and 4.08.
            // The stored points therefore lie on the curve.
            const float root = 1.9f + 1.7f / std::sqrt(rate);
            addVisc(id, rate, root * root);
        }
        return id;
    }
};

TEST_F(TemplateRenderingsTest, RecordPrintedThroughATemplateAndItsSvg)
{
    CPTDoc doc;
    BuildReportTemplate(doc);
    // The patient is inserted first, because the recordset is opened on the id that this returns.
    auto rs = openRecord(addPatient());

    // A4 at 150 dpi, as a printer page without margins.
    QImage page = PageImage(QSize(1240, 1754), 5906);
    {
        // The painter lives in its own block so that it has finished before the image is saved.
        QPainter painter(&page);
        SetMillimetreUnits(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        doc.DrawAll({&painter, false, rs.get()});
    }
    ASSERT_TRUE(page.save(RenderingPath("template_record_print.png")));

    // The designer's view of the same page: sample texts in grey.
    CPTDoc designed;
    // Built afresh, because drawing with a record can change the text that the objects hold.
    BuildReportTemplate(designed);
    // The same image is used again and has to lose the first rendering.
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        SetMillimetreUnits(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        designed.DrawAll({&painter, true, nullptr});
    }
    ASSERT_TRUE(page.save(RenderingPath("template_design_mode.png")));

    // The order matters: the file must exist before the library lists the folder, and the default
    // name must be set before the export, which is not told which template to use.
    ASSERT_TRUE(doc.OnSaveDocument(TestEnv::programFolder() + "Report.ptp"));
    CPTDocTemplate library(TestEnv::programFolder());
    library.RefreshTemplateList();
    CPTDocTemplate::SetDefaultTemplateName(QStringLiteral("Report"));
    const QString svg = TestEnv::root() + "record.svg";
    ASSERT_TRUE(ExportRecord(library, rs.get(), svg));
    // The static name would otherwise carry over into later tests.
    CPTDocTemplate::SetDefaultTemplateName(QString());
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    QImage raster(827, 1170, QImage::Format_ARGB32);
    raster.fill(Qt::lightGray);   // the page must come out white over it
    {
        QPainter painter(&raster);
        renderer.render(&painter);
    }
    // Row 1100 of 1170 is about 279 mm down the page, well below the last objects at 185 mm, so
    // the pixel shows the bare page. If the SVG had no background, the light grey would remain.
    EXPECT_EQ(raster.pixel(400, 1100), qRgb(255, 255, 255));
    ASSERT_TRUE(raster.save(RenderingPath("template_record_svg.png")));
}

TEST_F(TemplateRenderingsTest, DayReportPage)
{
    // Leaves the four shear rates for which addPatient stores a viscosity.
    data.Execute(QStringLiteral("DELETE FROM ShearRate WHERE ShearRate NOT IN (1, 5, 30, 200)"));
    for (int i = 0; i < 2; ++i)
        addPatient();
    // This record has no viscosities or results, so the report also gets a row with empty cells.
    addRecord({{"日期", QDate(2026, 3, 2)}, {"序号", 1}, {"姓名", "李四"}, {"性别", false}, {"年龄", 41},
               {"临床诊断", "高血压"}});
    // Records without a date get the day before the one above, which puts them first in the sorted
    // query.
    data.Execute(QStringLiteral("UPDATE TestData SET 日期 = '2026-03-01' WHERE 日期 IS NULL"));
    ReportData report = ReadReportData(
        data, QStringLiteral("SELECT * FROM TestData ORDER BY [日期], [序号]"), {}, DefaultReportColumns());
    report.company = QStringLiteral("市第一人民医院检验科");
    report.title = QStringLiteral("血液粘度日报表");
    QImage page = PageImage(QSize(1240, 1754), 5906);
    const QFont big = MakeSongFont(14);
    const QFont normal = MakeSongFont(10);
    // The layout measures with the same device, page size and fonts that the drawing uses; with
    // others the text would not fit its computed places.
    const auto pages = LayoutListReport(report, &page, page.size(), big, normal);
    ASSERT_EQ(pages.size(), 1u);
    {
        QPainter painter(&page);
        DrawReportPage(painter, pages[0], big, normal);
    }
    ASSERT_TRUE(page.save(RenderingPath("list_report_day.png")));
}

TEST_F(TemplateRenderingsTest, ChoiceAndPrintingDialogs)
{
    CPTSelTmpDlg choice({QStringLiteral("Report"), QStringLiteral("Rep"), QStringLiteral("血流变报告")},
                        QStringLiteral("Rep"));
    // Shown without running it modally, so the test goes on and can grab it.
    choice.show();
    ASSERT_TRUE(choice.grab().save(RenderingPath("dialog_164_choose_template.png")));
    CPrintingDialog printing(QStringLiteral("Varnel自动血流变平台"), QStringLiteral("PDF"), QStringLiteral("在 PDF 上"));
    // Set before the grab, so that the picture carries the page number checked below.
    printing.SetPage(2);
    ASSERT_TRUE(printing.grab().save(RenderingPath("dialog_printing.png")));
    EXPECT_EQ(printing.PageText(), QStringLiteral("第 2 页"));
}
