#pragma once

// A cell coordinate of the grid views: column, then row. (-1, -1) means no cell.
struct CGridCood
{
    int col = -1;
    int row = -1;

    friend bool operator==(const CGridCood &, const CGridCood &) = default;
};
