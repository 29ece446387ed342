#pragma once

#include <QImage>
#include <QPixmap>
#include <vector>

// The test screen's pictures, the program's own artwork at the sizes the Parts give, by
// resource number: ":/png/<id>.png" of the screens' resource file (resources/png/, made
// from Paint by the artwork test), or painted when the resource is missing.
namespace ScreenPictures {

inline constexpr int kMenuStrips = 147;          // 100 x 145: the position menu, five strips
inline constexpr int kMenuStripsSelected = 253;  // 100 x 145: the same, highlighted
inline constexpr int kQueueToolBar = 132;        // 48 x 16: "向上", "向下", "删除"
inline constexpr int kQueueKinds = 139;          // 52 x 16: whole blood, plasma (26 x 16 each)
inline constexpr int kLiquidAlarm = 233;         // 32 x 32: the alarm popup's picture
inline constexpr int kDragCursor = 134;          // 32 x 32: the cursor over the chart's cursor line
inline constexpr int kChartBackground = 236;     // 646 x 629: the live chart view's background
inline constexpr int kPaneLogo = 237;            // 108 x 44: the operation pane's logo
inline constexpr int kInstrument = 243;          // 572 x 780: the analyser seen from above
inline constexpr int kTray45 = 244;              // 492 x 493 each: the trays, drawn to match
inline constexpr int kTray60 = 245;              //   the coordinate tables of TrayGeometry
inline constexpr int kTray90 = 246;
inline constexpr int kIconWholeBlood = 247;      // 26 x 26 each: position in use, whole blood
inline constexpr int kIconPlasma = 248;          //   in use, plasma
inline constexpr int kIconDone = 249;            //   done within limits
inline constexpr int kIconOverLimit = 250;       //   done over the limits
inline constexpr int kTrayOverlay90 = 251;       // 492 x 493: the 90-position tray's ring guides

// The picture, or a null image for an unknown number.
QImage Picture(int id);
// The painted artwork itself (what the resource file holds), or a null image.
QImage Paint(int id);
// Every picture number, with its size.
struct PictureSize
{
    int id;
    QSize size;
};
const std::vector<PictureSize> &AllPictures();
// A picture's size without decoding it; empty for an unknown number.
QSize SizeOf(int id);
// One cell of a strip of equally wide images (the image lists of 132 and 139).
QPixmap Cell(int id, int index, int cellWidth);

} // namespace ScreenPictures
