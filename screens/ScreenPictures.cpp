/*
 * Supplies the screens' pictures by id. Picture looks for a PNG in the compiled-in resources first
 * and lets Paint draw one when there is none, so the ids listed in AllPictures work without their
 * files. Cell cuts one cell out of a horizontal strip. The sizes in AllPictures and those in the
 * paint functions are written separately and have to be changed together. Nothing is cached: each
 * call loads or paints anew, so code that draws often should keep the result.
 */
#include "screens/ScreenPictures.h"

#include "brontil/SongFont.h"
#include "model/ItemMenuEntry.h"
#include "screens/TrayGeometry.h"

#include <QFile>
#include <mutex>

// The screens' resource file lives in a static library: its initialiser is called by name.
static void InitScreensResource()
{
    // The macro declares an external function, so it has to stand outside any namespace; inside
    // one it would name a function that does not exist, and linking would fail.
    Q_INIT_RESOURCE(screens);
}

namespace {

void InitResources()
{
    static std::once_flag once;
    // Runs the initialiser a single time, and a second thread arriving meanwhile waits until the
    // resources are ready.
    std::call_once(once, InitScreensResource);
}

} // namespace
#include <QPainter>
#include <QPainterPath>

namespace {

// Five strips of 29 pixels with the command texts drawn in them.
QImage PaintMenuStrips(bool selected)
{
    // Five rows of 29 pixels make the height of 145.
    QImage image(100, 145, QImage::Format_ARGB32_Premultiplied);
    image.fill(selected ? QColor(49, 106, 197) : QColor(245, 245, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(MakeSongFont(10));
    // Rows 0 to 4 index this table without a check, so it needs at least five entries, in the same
    // order as the mark colours.
    const auto &table = PositionCommandTable();
    static const QColor kMarks[5] = {QColor(200, 30, 30), QColor(230, 180, 40), QColor(40, 120, 200),
                                     QColor(120, 120, 120), QColor(90, 90, 160)};
    for (int row = 0; row < 5; ++row) {
        // Row 2, for example, covers y 58 to 86.
        const QRect strip(0, row * 29, 100, 29);
        // The strip's mark on the left: a small tube or sign in the command's colour.
        p.setPen(Qt::NoPen);
        p.setBrush(kMarks[row]);
        // The mark is 15 high with 7 pixels above and below it, which centres it in the 29. It
        // ends at x 22, and the text starts at 28.
        p.drawRoundedRect(QRectF(strip.left() + 8, strip.top() + 7, 14, 15), 3, 3);
        p.setPen(selected ? Qt::white : Qt::black);
        p.drawText(strip.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, table[size_t(row)].text);
        p.setPen(selected ? QColor(90, 140, 220) : QColor(210, 210, 200));
        // A line separates two rows, so the last row gets none. bottom() is the strip's own last
        // pixel row, which keeps the line out of the next strip.
        if (row < 4)
            p.drawLine(strip.left() + 4, strip.bottom(), strip.right() - 4, strip.bottom());
    }
    return image;
}

QImage PaintQueueToolBar()
{
    // Three cells of 16 pixels: an up arrow centred on x 8, a down arrow on 24 and a red cross on
    // 40. Keep each shape inside its cell, or cutting the strip will show parts of the neighbour.
    QImage image(48, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 110, 40));
    p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(14, 9), QPointF(10, 9), QPointF(10, 14), QPointF(6, 14),
                             QPointF(6, 9), QPointF(2, 9)}));
    p.drawPolygon(QPolygonF({QPointF(24, 14), QPointF(30, 7), QPointF(26, 7), QPointF(26, 2), QPointF(22, 2),
                             QPointF(22, 7), QPointF(18, 7)}));
    p.setPen(QPen(QColor(200, 30, 30), 2.5));
    p.drawLine(QPointF(35, 3), QPointF(45, 13));
    p.drawLine(QPointF(45, 3), QPointF(35, 13));
    return image;
}

// A sample tube lying on its side, red for whole blood, straw for plasma.
QImage PaintQueueKinds()
{
    QImage image(52, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fills[2] = {QColor(180, 20, 30), QColor(235, 200, 90)};
    for (int i = 0; i < 2; ++i) {
        // Each kind has a cell 26 wide, so the second tube starts at x 26. The half-pixel offsets
        // make the one-pixel outline cover whole pixels and stay sharp under antialiasing.
        const qreal x = i * 26;
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(x + 2.5, 4.5, 21, 8), 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(fills[i]);
        p.drawRoundedRect(QRectF(x + 3.5, 5.5, 14, 6), 3, 3);
        p.setBrush(QColor(70, 90, 160));
        // Drawn last, so that the cap covers the right end of the tube's outline.
        p.drawRect(QRectF(x + 19.5, 3.5, 4, 10));
    }
    return image;
}

QImage PaintLiquidAlarm()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(16, 2);
    triangle.lineTo(30, 29);
    triangle.lineTo(2, 29);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(150, 60, 0), 1.5));
    p.setBrush(QColor(250, 190, 30));
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The exclamation mark: a bar from y 10 to 21 and a dot around y 25, both clear of the
    // triangle's base at 29.
    p.drawRoundedRect(QRectF(14.5, 10, 3, 11), 1.5, 1.5);
    p.drawEllipse(QPointF(16, 25), 1.8, 1.8);
    return image;
}

// A cool blue gradient with faint diagonal light, behind the chart and the pane.
QImage PaintChartBackground()
{
    QImage image(646, 629, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 629);
    sky.setColorAt(0.0, QColor(214, 228, 242));
    sky.setColorAt(0.7, QColor(150, 185, 215));
    sky.setColorAt(1.0, QColor(70, 120, 165));
    // A new image holds undefined pixels. This fill covers all of them, so no clearing is needed
    // before it.
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 18));
        // The bands start at x -200, -50, 100 and so on up to 550, each 80 wide and leaning 400 to
        // the right on the way up. The first begins outside the picture because its upper end
        // comes in at 200.
        const qreal x = -200 + i * 150;
        p.drawPolygon(QPolygonF({QPointF(x, 629), QPointF(x + 80, 629), QPointF(x + 480, 0), QPointF(x + 400, 0)}));
    }
    return image;
}

// The maker's mark: a drop of blood and the word "Varnel".
QImage PaintPaneLogo()
{
    QImage image(108, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath drop;
    // Four curves run clockwise from the tip at (18, 5). The left half mirrors the right about x
    // 18, so a change to one side needs its counterpart on the other.
    drop.moveTo(18, 5);
    drop.cubicTo(26, 17, 30, 22, 30, 28);
    drop.cubicTo(30, 35, 25, 39, 18, 39);
    drop.cubicTo(11, 39, 6, 35, 6, 28);
    drop.cubicTo(6, 22, 10, 17, 18, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 20, 35));
    p.drawPath(drop);
    QFont font = p.font();
    // A size in pixels, not points, keeps the word the same whatever the screen's resolution, as
    // the picture itself has a fixed size.
    font.setPixelSize(17);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(QColor(2, 88, 137));
    p.drawText(QRect(34, 0, 74, 44), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Varnel"));
    return image;
}

// A vertical bar with arrows to both sides.
QImage PaintDragCursor()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrows;
    // Bar and arrowheads share one path and lie symmetrically about x 16, with tips at 4 and 28.
    // The white outline keeps the black shape visible on dark ground.
    arrows.addRect(QRectF(15, 6, 2, 20));
    arrows.moveTo(4, 16);
    arrows.lineTo(11, 10);
    arrows.lineTo(11, 22);
    arrows.closeSubpath();
    arrows.moveTo(28, 16);
    arrows.lineTo(21, 10);
    arrows.lineTo(21, 22);
    arrows.closeSubpath();
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(arrows);
    return image;
}

// The instrument: a grey housing with the tray well, the arm and the display strip
// holding the temperature box.
QImage PaintInstrument()
{
    QImage image(572, 780, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A flat margin (its top-left 26 x 26 square tiles the space beyond the picture) and
    // the housing inside it.
    image.fill(QColor(205, 210, 216));
    QLinearGradient body(0, 0, 572, 780);
    body.setColorAt(0, QColor(236, 238, 240));
    body.setColorAt(1, QColor(196, 202, 208));
    p.setPen(QPen(QColor(150, 156, 162), 2));
    p.setBrush(body);
    // The housing starts at x 30 and its outline at 29, so the 26 x 26 corner square stays one
    // flat colour and can be tiled without seams.
    p.drawRoundedRect(QRectF(30, 8, 534, 764), 18, 18);
    // Top bar with the maker's strip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(2, 88, 137));
    p.drawRoundedRect(QRectF(44, 20, 508, 80), 10, 10);
    QFont font = p.font();
    font.setPixelSize(28);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(44, 20, 508, 80), Qt::AlignCenter, QStringLiteral("Varnel"));
    // The tray well.
    p.setPen(QPen(QColor(120, 126, 132), 3));
    p.setBrush(QColor(180, 186, 192));
    // Leaves 6 pixels on every side of a tray picture placed at (52, 125): 492 + 12 = 504 wide and
    // 493 + 12 = 505 high.
    p.drawEllipse(QRectF(52 - 6, 125 - 6, 504, 505));
    // The display strip and the temperature window.
    p.setPen(QPen(QColor(90, 96, 102), 2));
    p.setBrush(QColor(60, 66, 72));
    p.drawRoundedRect(QRectF(50, 650, 500, 100), 10, 10);
    p.setBrush(QColor(200, 230, 200));
    // Shares its top of 701 and height of 26 with the label's rectangle below, so the two line up.
    // The label ends at x 290, 15 pixels before the box.
    p.drawRect(QRectF(305, 701, 90, 26));
    font.setPixelSize(14);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(230, 230, 230));
    p.drawText(QRect(60, 701, 230, 26), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("测试池温度:"));
    return image;
}

// A tray: a disc with an empty hole at every position of the count's table, and the
// position numbers beside the outer ring.
QImage PaintTray(int count)
{
    QImage image(492, 493, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient disc(QPointF(246, 246), 250);
    disc.setColorAt(0, QColor(250, 250, 250));
    disc.setColorAt(1, QColor(215, 220, 226));
    p.setPen(QPen(QColor(130, 136, 142), 2));
    p.setBrush(disc);
    // Inset by 1 because the pen is 2 wide: the outline then reaches the picture's edges without
    // being cut.
    p.drawEllipse(QRectF(1, 1, 490, 491));
    p.setBrush(QColor(170, 176, 182));
    p.drawEllipse(QPointF(246, 246), 40, 40);
    const auto corners = TrayGeometry::Corners(count);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    // Bounded by the table as well as by count, so a shorter table gives fewer holes instead of a
    // read past its end.
    for (int i = 0; i < count && i < int(corners.size()); ++i) {
        // The table holds the top-left corners of 26 x 26 icon squares, so adding 13 gives the
        // centre: a corner at (100, 50) puts the hole at (113, 63).
        const QPointF c = QPointF(corners[i]) + QPointF(13, 13);
        p.setPen(QPen(QColor(110, 116, 122), 1));
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(c, 11, 11);
        p.setBrush(QColor(225, 228, 232));
        p.drawEllipse(c, 6, 6);
        p.setPen(QColor(90, 90, 90));
        // The number is centred in the hole and counts from 1, so index 0 shows as 1.
        p.drawText(QRectF(c.x() - 12, c.y() - 12, 24, 24), Qt::AlignCenter, QString::number(i + 1));
    }
    return image;
}

// A position icon: a coloured cap with a rim.
QImage PaintIcon(QColor fill, QColor rim, bool mark)
{
    QImage image(26, 26, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The bright spot sits at (10, 9), up and left of the centre at (13, 13), which makes the cap
    // look domed.
    QRadialGradient cap(QPointF(10, 9), 14);
    cap.setColorAt(0, fill.lighter(150));
    cap.setColorAt(1, fill);
    p.setPen(QPen(rim, 2));
    p.setBrush(cap);
    p.drawEllipse(QRectF(2, 2, 22, 22));
    if (mark) {
        p.setPen(QPen(Qt::white, 2.5));
        p.drawLine(QPointF(13, 7), QPointF(13, 15));
        // With a pen 2.5 wide the single point becomes a visible dot, completing the exclamation
        // mark.
        p.drawPoint(QPointF(13, 19));
    }
    return image;
}

// The 90-position tray's ring guides, drawn over the icons.
QImage PaintOverlay90()
{
    QImage image(492, 493, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The alpha of 110 lets the icons underneath show through the dashes.
    p.setPen(QPen(QColor(80, 90, 100, 110), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // Both rings share the centre (246, 246) with PaintTray's disc; moving one means moving the
    // other.
    for (qreal r : {192.0, 159.0})
        p.drawEllipse(QPointF(246, 246), r, r);
    return image;
}

} // namespace

namespace ScreenPictures {

QImage Picture(int id)
{
    // Must precede the lookup: resources in a static library are not found until they are
    // initialised.
    InitResources();
    QImage fromResource(QStringLiteral(":/png/%1.png").arg(id));
    // Converted so that callers get the same pixel format whether the picture was loaded or
    // painted. A PNG is taken at its own size, so it should have the size listed in AllPictures.
    if (!fromResource.isNull())
        return fromResource.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return Paint(id);
}

const std::vector<PictureSize> &AllPictures()
{
    static const std::vector<PictureSize> all = {
        {kDragCursor, {32, 32}},     {kQueueToolBar, {48, 16}},     {kQueueKinds, {52, 16}},
        {kMenuStrips, {100, 145}},   {kLiquidAlarm, {32, 32}},      {kChartBackground, {646, 629}},
        {kPaneLogo, {108, 44}},      {kInstrument, {572, 780}},     {kTray45, {492, 493}},
        {kTray60, {492, 493}},       {kTray90, {492, 493}},         {kIconWholeBlood, {26, 26}},
        {kIconPlasma, {26, 26}},     {kIconDone, {26, 26}},         {kIconOverLimit, {26, 26}},
        {kTrayOverlay90, {492, 493}}, {kMenuStripsSelected, {100, 145}},
    };
    return all;
}

QSize SizeOf(int id)
{
    for (const PictureSize &picture : AllPictures()) {
        if (picture.id == id)
            return picture.size;
    }
    // An unknown id gives an invalid size of -1 by -1, not 0 by 0.
    return {};
}

QImage Paint(int id)
{
    switch (id) {
    case kMenuStrips:
        return PaintMenuStrips(false);
    case kMenuStripsSelected:
        return PaintMenuStrips(true);
    case kQueueToolBar:
        return PaintQueueToolBar();
    case kQueueKinds:
        return PaintQueueKinds();
    case kLiquidAlarm:
        return PaintLiquidAlarm();
    case kDragCursor:
        return PaintDragCursor();
    case kInstrument:
        return PaintInstrument();
    case kTray45:
        return PaintTray(45);
    case kTray60:
        return PaintTray(60);
    case kTray90:
        return PaintTray(90);
    case kIconWholeBlood:
        return PaintIcon(QColor(200, 20, 30), QColor(110, 0, 10), false);
    case kIconPlasma:
        return PaintIcon(QColor(240, 190, 60), QColor(150, 110, 0), false);
    case kIconDone:
        return PaintIcon(QColor(80, 180, 70), QColor(30, 100, 30), false);
    case kIconOverLimit:
        return PaintIcon(QColor(230, 110, 20), QColor(140, 50, 0), true);
    case kTrayOverlay90:
        return PaintOverlay90();
    case kChartBackground:
        return PaintChartBackground();
    case kPaneLogo:
        return PaintPaneLogo();
    default:
        // An unknown id gives a null image, which Cell passes on as a null pixmap.
        return QImage();
    }
}

QPixmap Cell(int id, int index, int cellWidth)
{
    const QImage image = Picture(id);
    // Cell(kQueueToolBar, 1, 16) copies x 16 to 31, the down arrow. An index beyond the strip
    // gives transparent pixels and no error. As a pixmap is made, a running GUI application is
    // needed.
    return QPixmap::fromImage(image.copy(index * cellWidth, 0, cellWidth, image.height()));
}

} // namespace ScreenPictures
