#pragma once

#include <QRect>

// Right and bottom as the first pixel after the rectangle (QRect's right() and bottom()
// are the last pixel inside it).
inline int EndX(const QRect &r) { return r.left() + r.width(); }
inline int EndY(const QRect &r) { return r.top() + r.height(); }
