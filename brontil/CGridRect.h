#pragma once

#include <algorithm>

// A block of grid cells, inclusive on every side. All -1 means no selection.
struct CGridRect
{
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;

    // Puts the smaller column into left and the smaller row into top.
    void Normalize()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }

    bool Contains(int row, int col) const
    {
        return col >= left && col <= right && row >= top && row <= bottom;
    }

    friend bool operator==(const CGridRect &, const CGridRect &) = default;
};
