#pragma once

#include <QPoint>
#include <QRect>
#include <span>

// The sample tray's geometry: the top-left corner of every position's 26 x 26 icon in
// tray coordinates, for trays of 45, 60 and 90 positions; the tray's place in the
// instrument picture; the temperature box.
namespace TrayGeometry {

inline constexpr QPoint kTrayOrigin{52, 125};   // in the instrument picture
inline constexpr int kIconSize = 26;
inline constexpr QRect kTemperatureBox{310, 706, 80, 16};

// The table of a position count: 45, 60, else 90.
std::span<const QPoint> Corners(int positionCount);
// The icon box of position index i in tray coordinates, both ends included in hits.
QRect IconBox(int positionCount, int index);
// The first position whose icon box [x, x + 26] x [y, y + 26] holds the tray point, or -1.
int HitTest(int positionCount, QPoint trayPoint);

} // namespace TrayGeometry
