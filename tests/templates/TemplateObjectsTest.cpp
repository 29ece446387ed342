// The template objects: bounds, font sizes, drawing over each other, hit regions, clones.
#include "TemplateFixture.h"

namespace {

// A 4-pixel-a-millimetre image of a 60 × 30 mm area, white, with the objects drawn.
QImage DrawOnImage(const std::vector<CPTBase *> &objects, bool design = false)
{
    // 4000 dots a metre are 4 pixels a millimetre, so 240 × 120 pixels cover 60 × 30 mm. Tests
    // multiply millimetres by 4 to find a pixel.
    QImage image = PageImage(QSize(240, 120), 4000);
    QPainter painter(&image);
    SetMillimetreUnits(painter);
    // The order of the vector is the painting order, so a later object covers an earlier one.
    for (CPTBase *object : objects)
        object->Draw({&painter, design, nullptr});
    return image;
}

// Dark means a grey value below 128. The area is in pixels, includes its last row and column, and
// must lie within the image.
bool HasDarkPixels(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

TEST(TemplateObjectsTest, SetBoundsOfRectanglesAndLines)
{
    CPTRect rect;
    // A negative size is normalised for a rectangle: 50 - 10 = 40 and 5 - 4 = 1 become the top
    // left corner, and the size turns positive.
    rect.SetBoundsXYWH(50, 5, -10, -4, 0);
    EXPECT_EQ(rect.GetBounds(), QRectF(40, 1, 10, 4));
    CPTLine line;
    line.SetBoundsXYWH(50, 5, -10, -4, 0);
    // A line keeps its direction instead: it starts at 50 and ends at 50 - 10 = 40, so start and
    // end are not swapped.
    EXPECT_EQ(line.x1, 50);
    EXPECT_EQ(line.x2, 40);
    EXPECT_EQ(line.y2, 1);

    // With kKeepSize the 99s are ignored and the rectangle just moves; kKeepPosition below does
    // the reverse, and both flags together change nothing.
    rect.SetBoundsXYWH(0, 0, 99, 99, CPTBase::kKeepSize);
    EXPECT_EQ(rect.GetBounds(), QRectF(0, 0, 10, 4));
    rect.SetBoundsXYWH(7, 7, 20, 20, CPTBase::kKeepPosition);
    EXPECT_EQ(rect.GetBounds(), QRectF(0, 0, 20, 20));
    rect.SetBoundsXYWH(9, 9, 9, 9, CPTBase::kKeepPosition | CPTBase::kKeepSize);
    EXPECT_EQ(rect.GetBounds(), QRectF(0, 0, 20, 20));
    line.SetBoundsXYWH(0, 0, 0, 0, CPTBase::kKeepSize);
    // The bounds of a line stay signed, so the size of -10 × -4 survives the move.
    EXPECT_EQ(line.GetBounds(), QRectF(0, 0, -10, -4));

    CPTFieldChart chart;
    // The chart holds a device rectangle of its own that has to follow the bounds: right is 10 +
    // 80 = 90, bottom is 20 + 50 = 70.
    chart.SetBoundsXYWH(10, 20, 80, 50, 0);
    EXPECT_EQ(chart.Chart().m_rcDevice.right, 90.0f);
    EXPECT_EQ(chart.Chart().m_rcDevice.bottom, 70.0f);
}

TEST(TemplateObjectsTest, FontSizeText)
{
    struct Case
    {
        QString text;
        float size;
        int unit;
        QString back;
    };
    // An "mm" suffix in either case gives unit 6, a bare number unit 3. Text without a number
    // becomes size 0 in unit 3, and "8 MM" is written back in the normal form "8mm".
    const Case cases[] = {
        {"12mm", 12, 6, "12mm"}, {"10.5", 10.5f, 3, "10.5"}, {"abc", 0, 3, "0"}, {"8 MM", 8, 6, "8mm"},
    };
    for (const Case &c : cases) {
        CPTLabel label;
        EXPECT_EQ(label.SetFontSizeText(c.text), c.unit) << c.text.toStdString();
        EXPECT_EQ(label.m_font.size, c.size);
        EXPECT_EQ(label.GetFontSizeText(), c.back);
    }
}

TEST(TemplateObjectsTest, NewRectangleHidesTextUntilUnfilled)
{
    CPTLabel label;
    label.SetBoundsXYWH(5, 5, 50, 20, 0);
    label.SetText(QStringLiteral("HHHH"));
    label.SetFontSizeText("8mm");
    CPTRect cover;
    // The cover spans pixels 8 to 232 across and 8 to 112 down, so its dark outline stays clear of
    // the sampled area and cannot be mistaken for text.
    cover.SetBoundsXYWH(2, 2, 56, 26, 0);
    const QRect inside(30, 30, 180, 60);   // the text's area, within the rectangle's outline
    EXPECT_TRUE(HasDarkPixels(DrawOnImage({&label}), inside));
    // The cover comes after the label and a new rectangle is filled, so the text disappears;
    // without a fill it shows through again.
    EXPECT_FALSE(HasDarkPixels(DrawOnImage({&label, &cover}), inside));
    cover.SetFillColor(kNoFill);
    EXPECT_TRUE(HasDarkPixels(DrawOnImage({&label, &cover}), inside));
}

TEST(TemplateObjectsTest, TextIsHitOnlyOverItsCharacters)
{
    CPTLabel label;
    label.SetBoundsXYWH(0, 0, 60, 10, 0);
    // Alignment 0 puts the text at the left edge, so x = 1 lies on the characters and x = 50 in
    // the empty rest of the box.
    label.SetAlignment(0);
    label.SetText(QStringLiteral("AB"));
    EXPECT_FALSE(label.HitTest(1, 5));   // never drawn in design mode
    // Drawing in design mode records the region that HitTest looks in; it has to be repeated after
    // a change of text.
    DrawOnImage({&label}, true);
    EXPECT_TRUE(label.HitTest(1, 5));
    EXPECT_FALSE(label.HitTest(50, 5));

    label.SetText(QString());
    DrawOnImage({&label}, true);
    // With no characters to hit, the whole 60 mm box answers, and the point that missed before now
    // hits.
    EXPECT_TRUE(label.HitTest(50, 5));

    // A size of 0 draws nothing and keeps the box.
    label.SetText(QStringLiteral("AB"));
    label.SetFontSizeText("0");
    // The sampled 240 × 40 pixels are the label's whole 60 × 10 mm box.
    EXPECT_FALSE(HasDarkPixels(DrawOnImage({&label}, true), QRect(0, 0, 240, 40)));
    EXPECT_TRUE(label.HitTest(50, 5));
}

TEST(TemplateObjectsTest, ShapesAreHitOnTheirOutlineOrFill)
{
    CPTRect rect;
    rect.SetBoundsXYWH(10, 10, 20, 10, 0);
    rect.SetPenWidth(1);
    DrawOnImage({&rect}, true);
    // The point (20, 15) is the centre of the rectangle, reached through the fill and far from the
    // outline.
    EXPECT_TRUE(rect.HitTest(20, 15));
    rect.SetFillColor(kNoFill);
    // Drawn again so that the hit region matches the removed fill.
    DrawOnImage({&rect}, true);
    EXPECT_FALSE(rect.HitTest(20, 15));
    // A pen 1 mm wide reaches 0.5 mm to either side of the edge at x = 10, so 10.2 is still on the
    // outline.
    EXPECT_TRUE(rect.HitTest(10.2f, 15));

    CPTLine line;
    line.SetBoundsXYWH(0, 0, 30, 0, 0);
    line.SetPenWidth(2);
    DrawOnImage({&line}, true);
    // A pen 2 mm wide covers 1 mm on either side of the line: 0.9 hits, 2 misses.
    EXPECT_TRUE(line.HitTest(15, 0.9f));
    EXPECT_FALSE(line.HitTest(15, 2));
}

TEST(TemplateObjectsTest, AnalysisResultStaysTopAligned)
{
    CPTAnalyseResult result;
    EXPECT_EQ(result.GetLineAlignment(), 1);   // what a new object has until it is set
    result.SetLineAlignment(2);
    // The setter stores 0 whatever alignment it is given here, while a plain label keeps the 2.
    EXPECT_EQ(result.GetLineAlignment(), 0);
    CPTLabel label;
    label.SetLineAlignment(2);
    EXPECT_EQ(label.GetLineAlignment(), 2);
}

TEST(TemplateObjectsTest, CloneCopiesEverythingAndOwnsItsPicture)
{
    auto image = std::make_unique<CPTImage>();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(image->SetPicture(picture));
    EXPECT_TRUE(image->PictureBytes().startsWith("\xFF\xD8"));   // a JPEG
    image->SetBoundsXYWH(1, 2, 3, 4, 0);
    image->SetPenColor(0x123456);
    image->SetFaceName(QStringLiteral("宋体"));
    // Gives the original a hit region, so that the empty region of the clone shows it is not
    // copied.
    DrawOnImage({image.get()}, true);
    const std::unique_ptr<CPTBase> clone = image->Clone();
    // The original is destroyed before the clone is examined; a picture merely shared by pointer
    // would be gone by then.
    image.reset();
    auto *copy = dynamic_cast<CPTImage *>(clone.get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->GetRegion().isEmpty());
    EXPECT_EQ(copy->GetBounds(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(copy->GetPenColor(), 0x123456u);
    EXPECT_EQ(copy->GetFaceName(), QStringLiteral("宋体"));
    EXPECT_EQ(copy->Picture().size(), QSize(4, 4));

    // A field adds an item name to what the base class holds, so its clone must copy that too.
    CPTFieldVisc field;
    field.SetItemName(QStringLiteral("全血粘度3"));
    field.SetText(QStringLiteral("1.5"));
    const auto fieldClone = field.Clone();
    EXPECT_EQ(static_cast<CPTFieldVisc &>(*fieldClone).GetItemName(), QStringLiteral("全血粘度3"));
    EXPECT_EQ(fieldClone->GetText(), QStringLiteral("1.5"));
}

TEST(TemplateObjectsTest, FaceNameKeepsSixtyThreeUnits)
{
    CPTLabel label;
    label.SetFaceName(QString(80, QLatin1Char('x')));
    // The face is stored in 128 bytes, which is 64 UTF-16 units; 63 are left for the name and one
    // for the terminating zero.
    EXPECT_EQ(label.GetFaceName().size(), 63);
    EXPECT_EQ(label.m_font.face.size(), 128);
}

TEST(TemplateObjectsTest, CreationFunctionsPlaceTheirObjects)
{
    PTObjectList list;
    CreateResultItemObjects(list, QStringLiteral("血沉"), 10, 20);
    // One item makes four objects in a row, the caption first and the normal value last, 120 mm to
    // the right of the given x: 10 + 120 = 130.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->GetText(), QStringLiteral("血沉:"));
    EXPECT_EQ(list[3]->GetBounds(), QRectF(130, 20, 40, 8));
    EXPECT_EQ(list[3]->GetDescription(), QStringLiteral("血沉正常值"));
    // The creation functions append, so the list is emptied to find the next caption at index 0.
    list.clear();
    CreatePrintTimeObjects(list, QStringLiteral("打印时间"), 0, 0);
    EXPECT_EQ(list[0]->GetText(), QStringLiteral("报告时间:"));
    CreateChartObject(list, QStringLiteral("粘度曲线"), 5, 5);
    // The chart is added behind the print time objects, hence back(). Its 80 × 50 mm is the size
    // it is created with.
    EXPECT_EQ(list.back()->GetBounds(), QRectF(5, 5, 80, 50));
    EXPECT_EQ(list.back()->GetDescription(), QStringLiteral("曲线图"));
}

// A text too long for its box is trimmed after a character or a word, with or without an
// ellipsis; the drawn text then stays inside the box even though the box does not clip.
TEST(TemplateObjectsTest, TrimmingCutsTheTextThatDoesNotFit)
{
    const QString text = QStringLiteral("ABCDE FGHIJ KLMNO PQRST");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    // The image is not drawn on; it supplies the resolution, so that the metrics here and those
    // inside TrimmedText measure the same widths.
    QImage device = PageImage(QSize(10, 10), 4000);
    const QFontMetricsF metrics(font, &device);
    // The box is exactly as wide as the first nine characters, and one and a half lines high,
    // which leaves room for one whole line.
    const qreal width = metrics.horizontalAdvance(QStringLiteral("ABCDE FGH"));
    const QSizeF oneLine(width, metrics.lineSpacing() * 1.5);
    CPTStringFormat format;
    format.flags = CPTStringFormat::kNoWrap | CPTStringFormat::kNoClip;
    struct Case
    {
        int trimming;
        QString shown;
    };
    // Cutting after a character keeps "ABCDE FGH", which just fits. Cutting after a word falls
    // back to "ABCDE", because FGHIJ is not complete. The path form takes its ellipsis in the
    // middle.
    const Case cases[] = {
        {CPTStringFormat::trimNone, text},
        {CPTStringFormat::trimCharacter, QStringLiteral("ABCDE FGH")},
        {CPTStringFormat::trimWord, QStringLiteral("ABCDE")},
        {CPTStringFormat::trimEllipsisCharacter, metrics.elidedText(text, Qt::ElideRight, width)},
        {CPTStringFormat::trimEllipsisWord, QStringLiteral("ABCDE…")},
        {CPTStringFormat::trimEllipsisPath, metrics.elidedText(text, Qt::ElideMiddle, width)},
    };
    for (const Case &c : cases) {
        format.trimming = c.trimming;
        const QString shown = format.TrimmedText(text, font, &device, oneLine);
        EXPECT_EQ(shown, c.shown) << c.trimming;
        // Untrimmed text is wider than the box, so the width is not checked for it.
        if (c.trimming != CPTStringFormat::trimNone)
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << c.trimming;
    }
    // Wrapped into two lines that show: the second takes the rest, trimmed.
    format.flags = CPTStringFormat::kNoClip;
    format.trimming = CPTStringFormat::trimEllipsisWord;
    // Without kNoWrap the text wraps, and a height of 2.2 line spacings has room for two whole
    // rows.
    const QString twoLines = format.TrimmedText(text, font, &device, QSizeF(width, metrics.lineSpacing() * 2.2));
    const QStringList lines = twoLines.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(u'…'));
    // A text that fits comes back whole.
    EXPECT_EQ(format.TrimmedText(QStringLiteral("ABC"), font, &device, oneLine), QStringLiteral("ABC"));
    // A font too small to have a line spacing shows every line: none is cut for want of rows.
    QFont tiny = font;
    tiny.setPointSizeF(1e-6);
    // Makes sure that the case really arises: with a spacing of 0 the number of rows cannot be
    // found by dividing the height.
    ASSERT_EQ(QFontMetricsF(tiny, &device).lineSpacing(), 0);
    format.trimming = CPTStringFormat::trimCharacter;
    EXPECT_EQ(format.TrimmedText(QStringLiteral("A\nB\nC"), tiny, &device, oneLine), QStringLiteral("A\nB\nC"));

    // Drawn: each trimming draws its own cut of a line that the box cuts off otherwise.
    CPTLabel label;
    label.SetBoundsXYWH(5, 5, 20, 10, 0);
    label.SetAlignment(0);
    label.SetFontSizeText("5mm");
    label.SetText(QStringLiteral("HH HHHHHHHHHH"));
    // Without clipping, what runs past the right edge of the box at 25 mm stays visible on the 60
    // mm image, so an untrimmed line differs from a trimmed one.
    label.m_format.flags = CPTStringFormat::kNoWrap | CPTStringFormat::kNoClip;
    QList<QImage> drawn;
    // Counts through the trimming values from trimNone to trimEllipsisWord, so these must stay
    // consecutive.
    for (int trimming = CPTStringFormat::trimNone; trimming <= CPTStringFormat::trimEllipsisWord; ++trimming) {
        label.m_format.trimming = trimming;
        drawn << DrawOnImage({&label});
        // Compares the newest image with all the earlier ones, leaving out itself, so that every
        // pair is compared once.
        for (int before = 0; before + 1 < drawn.size(); ++before)
            EXPECT_NE(drawn[before], drawn.last()) << before << " and " << trimming;
    }
}

// A line's end cap is drawn at its end and its start cap at its start, each its own.
TEST(TemplateObjectsTest, ALineHasItsOwnCapAtEachEnd)
{
    CPTLine line;
    line.SetBoundsXYWH(10, 15, 30, 0, 0);   // 10 to 40 mm across
    // A square or round cap extends the line by half its width, here 2 mm, which is enough to
    // reach the strips 0.5 to 1.5 mm beyond the ends. A flat cap adds nothing and leaves them
    // white.
    line.SetPenWidth(4);
    const QRect beforeStart(int(8.5 * 4), int(14 * 4), 4, 8);   // 1.5 to 0.5 mm before the start
    const QRect afterEnd(int(40.5 * 4), int(14 * 4), 4, 8);     // 0.5 to 1.5 mm after the end
    struct Case
    {
        int start, end;
        bool atStart, atEnd;
    };
    const Case cases[] = {
        {0, 0, false, false},
        {0, 2, false, true},    // flat start, round end
        {1, 0, true, false},    // square start, flat end
        {2, 1, true, true},
        {0x12, 0, true, false},   // an anchor draws as its plain cap
    };
    for (const Case &c : cases) {
        line.SetLineCaps(c.start, c.end);
        const QImage image = DrawOnImage({&line});
        EXPECT_EQ(HasDarkPixels(image, beforeStart), c.atStart) << c.start << "/" << c.end;
        EXPECT_EQ(HasDarkPixels(image, afterEnd), c.atEnd) << c.start << "/" << c.end;
    }
    // Both caps are kept by the file.
    CPTDoc doc;
    auto stored = std::make_unique<CPTLine>();
    // Two different values, so that caps swapped in writing or reading would be noticed.
    stored->SetLineCaps(1, 2);
    doc.m_objects.push_back(std::move(stored));
    CPTDoc back;
    Load(back, Store(doc));
    int start = 0, end = 0;
    back.m_objects[0]->GetLineCaps(&start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
}
