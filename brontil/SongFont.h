#pragma once

#include <QFont>

// The views' "宋体" at the given point size. The family is substituted by the installed
// CJK serif font, so Chinese labels render where no font of that name exists.
QFont MakeSongFont(qreal pointSize);
