/*
 * Converts the attribute records kept in a template into Qt colours, fonts, pens, text flags and
 * cut texts, and moves the records to and from an archive. Pens and outlines work in millimetres
 * under the scale set by SetMillimetreUnits, while fonts are made for device pixels from a scale
 * handed in. TrimmedText lays a text out itself, then passes single lines to TrimLine, which uses
 * FittingStart for plain cuts and for cuts at a word.
 */
#include "templates/PTAttributes.h"

#include "brontil/SongFont.h"
#include "platform/CArchive.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {
constexpr qreal kMmPerInch = 25.4;
constexpr qreal kPointsPerInch = 72.0;
} // namespace

// Red is the low byte, so 0x00FF8000 gives red 0, green 128, blue 255. The top byte is dropped:
// kNoFill would come out as opaque white and has to be tested for before the conversion.
QColor ColorFromRef(quint32 colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Both branches must keep the same field order, which is the stored format. The face carries no
// length and is read back as kFaceBytes bytes, so a field of another length would shift what
// follows.
void CPTFont::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar << version << size << style << unit << colour;
        ar.WriteBytes(face);
    } else {
        ar >> version >> size >> style >> unit >> colour;
        face = ar.ReadBytes(kFaceBytes);
    }
}

QString CPTFont::Face() const
{
    QString name;
    for (int i = 0; i + 1 < face.size(); i += 2) {
        // The bytes pass through quint8 because a signed char of 0x80 or more would spread its
        // sign over the high byte. Low byte first: 8B 5B gives 0x5B8B, 宋.
        const quint16 unit16 = quint16(quint8(face[i]) | quint8(face[i + 1]) << 8);
        if (unit16 == 0)
            break;
        name.append(QChar(unit16));
    }
    return name;
}

void CPTFont::SetFace(const QString &name)
{
    face = QByteArray(kFaceBytes, '\0');
    const qsizetype units = std::min<qsizetype>(name.size(), kFaceBytes / 2 - 1);
    for (qsizetype i = 0; i < units; ++i) {
        const quint16 u = name[i].unicode();
        face[2 * i] = char(u & 0xFF);
        face[2 * i + 1] = char(u >> 8);
    }
}

qreal CPTFont::EmMillimetres() const
{
    // Units other than the millimetre count as points: size 9 is 9 × 25.4 / 72 = 3.175 mm.
    return unit == kUnitMillimetre ? qreal(size) : qreal(size) * kMmPerInch / kPointsPerInch;
}

QFont CPTFont::MakeFont(qreal pixelsPerMm, int deviceDpiY) const
{
    const QString name = Face();
    QFont font;
    if (name == QStringLiteral("宋体")) {
        font = MakeSongFont(9);
    } else if (name.isEmpty()) {
        font.setStyleHint(QFont::SansSerif);
        font.setFamily(QStringLiteral("Sans Serif"));
    } else {
        font.setFamily(name);
        font.setStyleHint(QFont::SansSerif);   // a face not installed falls back to sans serif
    }
    // The point size whose em is EmMillimetres on the device at this scale.
    const qreal pt = EmMillimetres() * pixelsPerMm * kPointsPerInch / std::max(deviceDpiY, 1);
    // Qt takes point sizes above zero, hence the floor for a stored size of 0. Size 9 points at 10
    // pixels a millimetre is 31.75 pixels, or 23.81 points on a 96 dpi device.
    font.setPointSizeF(std::max<qreal>(pt, 0.001));
    font.setBold((style & bold) != 0);
    font.setItalic((style & italic) != 0);
    font.setUnderline((style & underline) != 0);
    return font;
}

void CPTStringFormat::Serialize(CArchive &ar)
{
    if (ar.IsStoring())
        ar << version << alignment << lineAlignment << flags << trimming;
    else
        ar >> version >> alignment >> lineAlignment >> flags >> trimming;
}

int CPTStringFormat::TextFlags() const
{
    int result = 0;
    switch (alignment) {
    case 0: result |= Qt::AlignLeft; break;
    case 2: result |= Qt::AlignRight; break;
    default: result |= Qt::AlignHCenter; break;
    }
    switch (lineAlignment) {
    case 0: result |= Qt::AlignTop; break;
    case 2: result |= Qt::AlignBottom; break;
    default: result |= Qt::AlignVCenter; break;
    }
    result |= (flags & kNoWrap) ? Qt::TextSingleLine : Qt::TextWordWrap;
    return result;
}

namespace {

// The longest start of a line that fits the width, cut after a character or, for words,
// at the last place the line may break (between words, or between ideographs).
QString FittingStart(const QString &line, const QFontMetricsF &metrics, qreal width, bool words)
{
    qsizetype fits = 0;
    // Whole prefixes are measured instead of adding up characters, since kerning and shaping
    // change the advance.
    for (qsizetype n = 1; n <= line.size(); ++n) {
        if (metrics.horizontalAdvance(line.left(n)) > width)
            break;
        fits = n;
    }
    if (!words || fits == line.size())
        return line.left(fits);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, line);
    finder.setPosition(fits);
    // A cut inside a word moves back to its start: "alpha beta" with 8 characters fitting goes
    // back to 6 and yields "alpha" once trimmed.
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    const qsizetype cut = finder.position();
    // A first word wider than the box is cut after a character.
    return cut > 0 ? line.left(cut).trimmed() : line.left(fits);
}

QString TrimLine(const QString &line, const QFontMetricsF &metrics, qreal width, int trimming)
{
    const QString ellipsis = QStringLiteral("…");
    switch (trimming) {
    case CPTStringFormat::trimCharacter:
        return FittingStart(line, metrics, width, false);
    case CPTStringFormat::trimWord:
        return FittingStart(line, metrics, width, true);
    case CPTStringFormat::trimEllipsisCharacter:
        return metrics.elidedText(line, Qt::ElideRight, width);
    case CPTStringFormat::trimEllipsisWord: {
        if (metrics.horizontalAdvance(line) <= width)
            return line;
        // The ellipsis width is taken off first, so that the start and the ellipsis together stay
        // within the box.
        const QString start =
            FittingStart(line, metrics, std::max<qreal>(0, width - metrics.horizontalAdvance(ellipsis)), true);
        return start.isEmpty() ? metrics.elidedText(line, Qt::ElideRight, width) : start + ellipsis;
    }
    case CPTStringFormat::trimEllipsisPath:
        return metrics.elidedText(line, Qt::ElideMiddle, width);
    default:
        return line;
    }
}

} // namespace

QString CPTStringFormat::TrimmedText(const QString &text, const QFont &font, const QPaintDevice *device,
                                     QSizeF box) const
{
    if (trimming < trimCharacter || trimming > trimEllipsisPath || text.isEmpty() || !(box.width() > 0))
        return text;
    // The lines as the box lays them out.
    QString laid = text;
    // QTextLayout ends a line at a line separator and not at a plain newline.
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font, const_cast<QPaintDevice *>(device));
    QTextOption option;
    option.setWrapMode((flags & kNoWrap) ? QTextOption::NoWrap : QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<QTextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth((flags & kNoWrap) ? 1e9 : box.width());
        lines.append(line);
    }
    layout.endLayout();
    const QFontMetricsF metrics(font, const_cast<QPaintDevice *>(device));
    // The rows the box holds, at least one; a font without line spacing (size 0) leaves the
    // quotient infinite or undefined, and then every line counts as shown.
    const double rows = box.height() / metrics.lineSpacing() + 1e-6;
    // A box 50 high with a spacing of 20 gives 2.5 rows and shows 2 lines. The comparison is
    // negated so that an undefined quotient, which compares false, takes the first branch; the
    // small addend keeps a box of exactly three lines from rounding down to two.
    const qsizetype shown = !(rows < double(lines.size())) ? std::max<qsizetype>(1, lines.size())
                            : rows < 1 ? 1
                                       : qsizetype(rows);
    bool fits = lines.size() <= shown;
    for (const QTextLine &line : lines)
        fits = fits && line.naturalTextWidth() <= box.width();
    if (fits)
        return text;
    const auto lineText = [&laid](const QTextLine &line) {
        return laid.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    };
    QStringList result;
    for (qsizetype i = 0; i + 1 < std::min(shown, lines.size()); ++i)
        result << TrimLine(lineText(lines[i]), metrics, box.width(), trimming);
    // The last line shown takes the rest of the text.
    const qsizetype last = std::min(shown, lines.size()) - 1;
    // Running from the last shown line to the end of the text lets TrimLine see the hidden lines
    // too, so the ellipsis forms mark what was dropped. Separators become spaces so that the
    // remainder is measured as one line.
    QString rest = laid.mid(lines[last].textStart());
    rest.replace(QChar::LineSeparator, u' ');
    result << TrimLine(rest.trimmed(), metrics, box.width(), trimming);
    return result.join(u'\n');
}

void CPTBrush::Serialize(CArchive &ar)
{
    if (ar.IsStoring())
        ar << version << colour;
    else
        ar >> version >> colour;
}

void CPTPen::Serialize(CArchive &ar)
{
    if (ar.IsStoring())
        ar << version << width << colour << dashStyle << startCap << endCap;
    else
        ar >> version >> width >> colour >> dashStyle >> startCap >> endCap;
}

QPen CPTPen::MakePen() const
{
    QPen pen(ColorFromRef(colour));
    // Width 0 stays a hairline of the device, as thin as it can show.
    pen.setWidthF(width > 0 ? qreal(width) : 0.0);
    pen.setCosmetic(width <= 0);
    switch (dashStyle) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    // The start cap's kind (anchors draw as the plain cap); a line with another cap at its
    // end draws that one itself.
    switch (startCap & 0x0F) {
    case 1: pen.setCapStyle(Qt::SquareCap); break;
    case 2: pen.setCapStyle(Qt::RoundCap); break;
    default: pen.setCapStyle(Qt::FlatCap); break;
    }
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The pen's dash pattern is not handed on, so the gaps of a dashed line belong to the outline as
// well.
QPainterPath WidenedOutline(const QPainterPath &path, const QPen &pen)
{
    QPainterPathStroker stroker;
    stroker.setWidth(pen.widthF() > 0 ? pen.widthF() : 0.1);
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setCurveThreshold(0.25);
    return stroker.createStroke(path);
}

// The scale multiplies the transformation already set, so a second call without a restore between
// compounds it. The painter must be active, since its device supplies the resolution.
void SetMillimetreUnits(QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    painter.scale(device->logicalDpiX() / kMmPerInch, device->logicalDpiY() / kMmPerInch);
}
