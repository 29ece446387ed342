#pragma once

#include "brontil/base/GeometryF.h"
#include "platform/CObject.h"

#include <cstddef>
#include <vector>

// A growable array of float points: the container of every measured curve. Sample
// positions keep their raw and live curves in it, records store raw curves from it and
// the calibration keeps its measured curves in it.
//
// Operations that take an index outside the array throw std::invalid_argument.
// Stored in archives as class "CPointArray", versionable schema 1: the count, then x and
// y of every point as little-endian floats.
class CPointArray : public CObject
{
    DECLARE_SERIAL(CPointArray)
public:
    CPointArray() = default;
    CPointArray(const CPointF *points, int count);
    virtual ~CPointArray() = default;

    CPointArray(const CPointArray &) = default;
    CPointArray &operator=(const CPointArray &) = default;

    int GetSize() const { return static_cast<int>(m_points.size()); }
    bool IsEmpty() const { return m_points.empty(); }
    const CPointF *GetData() const { return m_points.data(); }
    const CPointF &operator[](int i) const { return m_points[static_cast<std::size_t>(i)]; }
    CPointF &operator[](int i) { return m_points[static_cast<std::size_t>(i)]; }
    const CPointF &GetAt(int i) const;

    void Add(const CPointF &point) { m_points.push_back(point); }
    void Add(float x, float y) { m_points.push_back(CPointF{x, y}); }
    void Append(const CPointArray &other);
    void SetSize(int count);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_points.clear(); }

    // Points by x ascending; the order of points with equal x is unspecified.
    virtual void Sort();
    // The straight line through the interval around x, extended beyond both ends. Two
    // points with the same x give the first one's y.
    virtual float Interpolate(float x) const;
    // Ascending x: -1 at or below the first x, count at or above the last, else i with
    // x_i <= x < x_(i+1). Descending x mirrors it. Fewer than 2 points: count - 1.
    virtual int FindInterval(float x) const;
    // The same two over count points held elsewhere (sorted by x for interpolation).
    static float InterpolateIn(const CPointF *points, int count, float x);
    static int FindIntervalIn(const CPointF *points, int count, float x);
    // Mean y of the 2n + 1 points around index, n shrunk to fit inside the array.
    virtual float MovingAverage(int index, int n) const;
    // Mean y of points index .. index + n - 1, n shrunk at the end of the array.
    virtual float BlockAverage(int index, int n) const;

    // A short array raises CArchiveException (endOfFile) and leaves the points as they were.
    void Serialize(CArchive &ar) override;

    friend bool operator==(const CPointArray &a, const CPointArray &b) { return a.m_points == b.m_points; }

private:
    // Mean y of points from .. to - 1 (a non-empty range).
    float meanY(int from, int to) const;

    std::vector<CPointF> m_points;
};
