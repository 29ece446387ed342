/*
 * Makes the views' font and fits a font to a line height, first by proportion, then pixel by
 * pixel.
 */
#include "brontil/SongFont.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace {

const QString kSongFamily = QStringLiteral("宋体");

void InstallSubstitution()
{
    // The static initialiser runs once, when the first font is made.
    static const bool installed = [] {
        QFont::insertSubstitutions(kSongFamily,
                                   {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                    QStringLiteral("Noto Sans CJK SC")});
        return true;
    }();
    (void)installed;
}

} // namespace

QFont MakeSongFont(qreal pointSize)
{
    InstallSubstitution();
    QFont font(kSongFamily);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont WithCellHeight(QFont font, int height)
{
    height = std::max(1, height);
    font.setPixelSize(height);
    const int line = QFontMetrics(font).height();
    if (line <= height)
        return font;
    // If 20 pixels give a line of 25, the estimate is 20 * 20 / 25 = 16; the loop corrects what
    // rounding leaves too tall.
    int pixels = std::max(1, height * height / line);
    font.setPixelSize(pixels);
    while (pixels > 1 && QFontMetrics(font).height() > height)
        font.setPixelSize(--pixels);
    return font;
}
