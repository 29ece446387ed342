#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

class CArchive;
class QPainter;
class QPainterPath;

// The four attribute records every template object carries, as stored in a template
// (each starts with a version that is kept as read, so an unchanged record writes back
// its own bytes). Colours are COLORREF values (0x00BBGGRR).

// An opaque colour from a COLORREF.
QColor ColorFromRef(quint32 colorRef);
constexpr quint32 kNoFill = 0xFFFFFFFFu;

struct CPTFont
{
    static constexpr int kFaceBytes = 128;   // 64 UTF-16LE units with the terminator
    static constexpr int kUnitPoint = 3;
    static constexpr int kUnitMillimetre = 6;
    enum Style { bold = 1, italic = 2, underline = 4 };

    qint32 version = 1;
    float size = 9.0f;
    qint32 style = 0;
    qint32 unit = kUnitPoint;
    quint32 colour = 0x00000000;
    // The stored field as read: what follows the terminator stays until the face is set.
    QByteArray face = QByteArray(kFaceBytes, '\0');

    void Serialize(CArchive &ar);
    QString Face() const;
    // At most 63 units are kept; the rest of the field is zeroed.
    void SetFace(const QString &name);
    // The em size in millimetres.
    qreal EmMillimetres() const;
    // A font drawn in device pixels, pixelsPerMm of them a millimetre, on a device of
    // that vertical resolution: the text has the same size on any device and is hinted
    // at the size it shows.
    QFont MakeFont(qreal pixelsPerMm, int deviceDpiY) const;
};

struct CPTStringFormat
{
    // String format flags that change the drawing.
    static constexpr qint32 kNoWrap = 0x1000;
    static constexpr qint32 kNoClip = 0x4000;

    qint32 version = 1;
    qint32 alignment = 1;       // 0 near, 1 centre, 2 far
    qint32 lineAlignment = 1;
    qint32 flags = kNoClip;
    qint32 trimming = 0;

    // Trimming: what is drawn of a text that does not fit its box.
    enum Trimming { trimNone = 0, trimCharacter = 1, trimWord = 2, trimEllipsisCharacter = 3,
                    trimEllipsisWord = 4, trimEllipsisPath = 5 };

    void Serialize(CArchive &ar);
    // Alignment and wrapping as QPainter's text flags.
    int TextFlags() const;
    // The text as it is drawn in a box of that size (device units of the font) under the
    // trimming: the lines that fit, the last of them cut after a character or a word, with
    // an ellipsis in the ellipsis forms. A text that fits, or no trimming, comes back whole.
    QString TrimmedText(const QString &text, const QFont &font, const QPaintDevice *device, QSizeF box) const;
    bool Clips() const { return (flags & kNoClip) == 0; }
};

struct CPTBrush
{
    qint32 version = 1;
    quint32 colour = 0x00FFFFFF;

    void Serialize(CArchive &ar);
};

struct CPTPen
{
    qint32 version = 1;
    float width = 0.0f;   // millimetres; 0 is the thinnest line of the device
    quint32 colour = 0x00000000;
    qint32 dashStyle = 0;
    qint32 startCap = 0;
    qint32 endCap = 0;

    void Serialize(CArchive &ar);
    QPen MakePen() const;
};

// The outline of a path widened by the pen (flatness 0.25), the hit region of lines and
// outlines; a hairline counts as a tenth of a millimetre so that it can be hit at all.
QPainterPath WidenedOutline(const QPainterPath &path, const QPen &pen);

// Sets the painter's world units to millimetres of its device, from its origin.
void SetMillimetreUnits(QPainter &painter);
