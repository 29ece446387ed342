// Templates travel between laboratories: crafted ".ptp" files with page sizes out of range,
// values that are not finite or a selection naming one object twice are refused as damaged
// or drawn, in the reader, in the designer's view and in the designer opened on the file.
#include "DesignerFixture.h"

#include "templates/CPTFrame.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Writes a file's beginning up to the page size. The paper is given in tenths of a millimetre and
// the page in millimetres, so A4 is 2100 by 2970 against 210 by 297. Callers append the object
// count, the objects and the selection, which makes .u16(0).u16(0) an empty template.
Bytes Page(quint16 paperSize, quint16 paperWidth, quint16 paperLength, float width, float height)
{
    Bytes b;
    b.header().u16(1).u16(paperSize).u16(paperWidth).u16(paperLength).f32(width).f32(height);
    return b;
}

Bytes A4()
{
    return Page(9, 2100, 2970, 210, 297);
}

// The attribute block of a new object with the float at that offset replaced.
QByteArray AttributesWith(int offset, float value)
{
    QByteArray block = Bytes().attributes().bytes();
    // Four bytes replace four, so the block keeps its length and the fields after it stay in
    // place.
    block.replace(offset, 4, Bytes().f32(value).bytes());
    return block;
}

// Byte offsets into the block that attributes() writes. They have to follow its layout, or the
// cases below would damage some other field.
constexpr int kFontSizeAt = 4;
constexpr int kPenWidthAt = 152;

} // namespace

TEST(CraftedTemplateTest, PagesOutOfRangeAndValuesThatAreNotFiniteAreDamaged)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Each entry is complete up to its selection count, so a refusal comes from the bad value and
    // not from a file that ends early. The A4 case uses 300 mm because that exceeds even the long
    // side of 297 mm, so turning the page does not make it fit.
    const Case cases[] = {
        {"negative page width", Page(9, 2100, 2970, -14.8f, 297).u16(0).u16(0)},
        {"zero page width", Page(9, 2100, 2970, 0, 297).u16(0).u16(0)},
        {"NaN page height", Page(9, 2100, 2970, 210, kNaN).u16(0).u16(0)},
        {"infinite page width", Page(9, 2100, 2970, kInf, 297).u16(0).u16(0)},
        {"huge page height", Page(0, 2100, 30000, 210, 1e9f).u16(0).u16(0)},
        {"page of 3001 mm", Page(0, 30000, 30010, 3000, 3001).u16(0).u16(0)},
        {"custom paper of 0 mm", Page(0, 0, 2970, 210, 297).u16(0).u16(0)},
        {"custom paper of 3200 mm", Page(0, 32000, 2970, 210, 297).u16(0).u16(0)},
        {"page larger than its A4", Page(9, 2100, 2970, 300, 297).u16(0).u16(0)},
        {"page larger than its custom paper", Page(0, 1000, 2000, 100, 250).u16(0).u16(0)},
        {"NaN in a rectangle", A4().u16(1).newClass("CPTRect").attributes().box(kNaN, 0, 1, 1).u16(0)},
        {"infinite line end", A4().u16(1).newClass("CPTLine").attributes().box(0, 0, kInf, 0).u16(0)},
        {"NaN font size", A4().u16(1).newClass("CPTLabel").raw(AttributesWith(kFontSizeAt, kNaN)).box(0, 0, 1, 1)
                              .str("A").u16(0)},
        {"chart a kilometre wide", A4().u16(1).newClass("CPTFieldChart").attributes().box(0, 0, 1e6f, 50).str("")
                                       .str("粘度曲线").u16(0)},
        {"rectangle 4 m from the page", A4().u16(1).newClass("CPTRect").attributes().box(-4000, 0, 1, 1).u16(0)},
        {"font of 1e9 points", A4().u16(1).newClass("CPTLabel").raw(AttributesWith(kFontSizeAt, 1e9f)).box(0, 0, 1, 1)
                                   .str("A").u16(0)},
        {"infinite pen width", A4().u16(1).newClass("CPTRect").raw(AttributesWith(kPenWidthAt, -kInf))
                                   .box(0, 0, 1, 1).u16(0)},
    };
    for (const Case &c : cases) {
        CPTDoc doc;
        try {
            Load(doc, c.bytes);
            // Reached only when Load did not throw; the failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << c.what << " was read";
        } catch (const CArchiveException &e) {
            EXPECT_EQ(e.cause(), CArchiveException::badFormat) << c.what;
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("文件已损坏或格式不对"))) << c.what;
        }
        // A refused file must leave no object behind in the document, even when the damage lies
        // inside an object.
        EXPECT_TRUE(doc.m_objects.empty()) << c.what;
    }

    // The limits themselves, a landscape page on its paper and a printer's own paper code.
    const QByteArray accepted[] = {
        Page(0, 10, 10, 1, 1).u16(0).u16(0),
        Page(0, 30000, 30000, 3000, 3000).u16(0).u16(0),
        Page(9, 2100, 2970, 297, 210).u16(0).u16(0),
        Page(0, 1000, 2000, 200, 100).u16(0).u16(0),
        Page(256, 0, 0, 500, 700).u16(0).u16(0),
    };
    // A paper value of 10 is 1 mm and 30000 is 3000 mm, the two ends of the range. The 200 by 100
    // page fits its 100 by 200 paper only when turned. Code 256 comes with a paper size of zero,
    // which would be refused for custom paper.
    for (const QByteArray &bytes : accepted) {
        CPTDoc doc;
        EXPECT_NO_THROW(Load(doc, bytes));
    }
}

TEST(CraftedTemplateTest, TheDesignerRefusesACraftedFileWithTheDamagedMessage)
{
    QTemporaryDir dir;
    CPTDocTemplate library(dir.path() + "/");
    const float widths[] = {-14.8f, 0, kNaN, 1e9f};
    for (float width : widths) {
        // Messages of the previous width would otherwise be counted again below.
        TestEnv::prompter().clear();
        const QString path = dir.filePath("Crafted.ptp");
        WriteFile(path, Page(9, 2100, 2970, width, 1e9f).u16(0).u16(0));
        QElapsedTimer timer;
        timer.start();
        CPTFrame frame(path, &library, nullptr, kMm96);
        EXPECT_FALSE(frame.IsOpen()) << width;
        // The generous time limit is there to catch work that grows with the page size, not to
        // measure speed.
        EXPECT_LT(timer.elapsed(), 10000) << width;
        const QStringList refusals = TestEnv::prompter().messages().filter(QStringLiteral("无法打开模板"));
        // Exactly one refusal is expected; stopping here also protects the access to the first
        // element below.
        ASSERT_EQ(refusals.size(), 1) << width;
        EXPECT_TRUE(refusals[0].contains(QStringLiteral("文件已损坏或格式不对"))) << width;
    }
}

using CraftedTemplateViewTest = DesignerFixture;

// The view guards its own arithmetic: a page it is given in any size is drawn, soon.
TEST_F(CraftedTemplateViewTest, TheViewDrawsAPageOfAnySize)
{
    // These sizes are set directly on the document, past the checks of the reader, so the view
    // alone has to cope with them.
    const QSizeF sizes[] = {{-14.8, 297}, {0, 0}, {kNaN, kNaN}, {210, 1e9}, {1e9, 1e9}, {kInf, -kInf}};
    for (const QSizeF size : sizes) {
        QElapsedTimer timer;
        timer.start();
        doc.m_pageWidth = float(size.width());
        doc.m_pageHeight = float(size.height());
        view->OnInitialUpdate();
        // The first two texts mean page width and whole page; the others are plain numbers, from
        // very small to very large.
        for (const char *zoom : {"页宽", "整页", "100", "1", "5000"}) {
            view->SetZoomText(QString::fromUtf8(zoom));
            view->Redraw();
        }
        EXPECT_GE(view->Zoom(), 1) << size.width() << " x " << size.height();
        EXPECT_LT(timer.elapsed(), 10000) << size.width() << " x " << size.height();
    }
}

TEST_F(CraftedTemplateViewTest, AnObjectSelectedTwiceInTheFileIsSelectedAndMovedOnce)
{
    Bytes b = A4();
    b.u16(1).newClass("CPTRect").attributes().box(10, 20, 30, 40);
    // The first number is the length of the selection, the next two are its entries.
    b.u16(2).u16(2).u16(2);   // the rectangle (object 2) twice
    Load(doc, b);
    ASSERT_EQ(doc.m_objects.size(), 1u);
    ASSERT_EQ(doc.m_selection.size(), 1u);
    view->OnInitialUpdate();
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Right);
    // One key press moves the object by 0.5, from 10 to 10.5. Had it stayed in the selection twice
    // and been moved for each entry, it would stand at 11.
    EXPECT_FLOAT_EQ(doc.m_objects[0]->GetBounds().x(), 10.5f);
    view->OnEditUndo();
    EXPECT_FLOAT_EQ(doc.m_objects[0]->GetBounds().x(), 10.0f);
    view->OnEditRedo();
    // Undo and redo must each cover the whole move in one step, ending at the same place as the
    // key press.
    EXPECT_FLOAT_EQ(doc.m_objects[0]->GetBounds().x(), 10.5f);
}
