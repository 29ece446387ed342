#pragma once

#include <QFont>

// The views' "宋体" at the given point size. The family is substituted by the installed
// CJK serif font, so Chinese labels render where no font of that name exists.
QFont MakeSongFont(qreal pointSize);

// The font at the pixel size whose line (ascent and descent) is at most height pixels: a
// font asked for by the height of its cell rather than of its letters.
QFont WithCellHeight(QFont font, int height);
