#pragma once

#include <QByteArray>
#include <QFont>

// A font as the settings keep it: the 60 bytes of a Windows LOGFONT (little-endian
// numbers, the face name in GBK). Heights are pixels of a 96-dpi screen, negative for the
// character height, as font dialogs write them.
namespace LogFont {

inline constexpr int kSize = 60;

// The font of a stored value; false (font untouched) unless it is exactly 60 bytes with a
// face name and a height.
bool ToFont(const QByteArray &bytes, QFont *font);
QByteArray FromFont(const QFont &font);

} // namespace LogFont
