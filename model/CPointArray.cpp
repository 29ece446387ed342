/*
 * Holds a curve as a list of points and answers questions about it: the interval around an x, the
 * straight-line value there, and means of y over a window. Interpolate and FindInterval pass the
 * array's own points to static versions that also work on points held elsewhere. Both search by
 * bisection and so need x in order, rising or falling; nothing here checks that, and Sort gives
 * the rising order. The averages go by index and need no order.
 */
#include "model/CPointArray.h"

#include "platform/CArchive.h"

#include <algorithm>
#include <stdexcept>

IMPLEMENT_SERIAL(CPointArray, CObject, 1 | VERSIONABLE_SCHEMA)

CPointArray::CPointArray(const CPointF *points, int count)
{
    // A null pointer or a count of zero or less leaves the array empty.
    if (points && count > 0)
        m_points.assign(points, points + count);
}

const CPointF &CPointArray::GetAt(int i) const
{
    // The checked access; operator[] does no such check.
    if (i < 0 || i >= GetSize())
        throw std::invalid_argument("point index out of range");
    return m_points[static_cast<size_t>(i)];
}

void CPointArray::Append(const CPointArray &other)
{
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
}

void CPointArray::SetSize(int count)
{
    if (count < 0)
        throw std::invalid_argument("negative point count");
    // Growing adds value-initialised points at the end, shrinking drops points from the end.
    m_points.resize(static_cast<size_t>(count));
}

void CPointArray::RemoveAt(int index, int count)
{
    if (index < 0 || count < 0 || index + count > GetSize())
        throw std::invalid_argument("point range out of range");
    m_points.erase(m_points.begin() + index, m_points.begin() + index + count);
}

void CPointArray::Sort()
{
    std::sort(m_points.begin(), m_points.end(),
              [](const CPointF &a, const CPointF &b) { return a.x < b.x; });
}

float CPointArray::Interpolate(float x) const { return InterpolateIn(m_points.data(), GetSize(), x); }

int CPointArray::FindInterval(float x) const { return FindIntervalIn(m_points.data(), GetSize(), x); }

float CPointArray::InterpolateIn(const CPointF *points, int count, float x)
{
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return points[0].y;
    // Outside the curve the search gives -1 or count; clamping picks the first or last segment,
    // whose line is then extended. With points (1,10), (2,20), (4,60) and x = 5 it gives 3,
    // clamped to 1, so y = 20 + 3/2 * 40 = 80.
    const int i = std::clamp(FindIntervalIn(points, count, x), 0, count - 2);
    const CPointF &a = points[i];
    const CPointF &b = points[i + 1];
    const float dx = b.x - a.x;
    // A vertical segment has no slope, and dividing by its width would give infinity or NaN.
    if (dx == 0.0f)
        return a.y;
    return a.y + (x - a.x) / dx * (b.y - a.y);
}

int CPointArray::FindIntervalIn(const CPointF *points, int count, float x)
{
    if (count < 2)
        return count - 1;
    const float first = points[0].x;
    const float last = points[count - 1].x;
    int lo = 0;
    int hi = count - 1;
    // The two end points alone decide the direction. When their x are equal the other branch runs,
    // and its two tests already catch every ordinary x, so its loop is not reached.
    if (last > first) {
        if (x <= first)
            return -1;
        if (x >= last)
            return count;
        // Invariant: x_lo <= x < x_hi.
        while (hi - lo > 1) {
            // With x values 1, 2, 4, 8 and x = 4, mid 1 moves lo to 1 and mid 2 moves lo to 2, so
            // the result is 2: an inner point belongs to the interval it starts.
            const int mid = lo + (hi - lo) / 2;
            if (points[mid].x <= x)
                lo = mid;
            else
                hi = mid;
        }
    } else {
        if (x >= first)
            return -1;
        if (x <= last)
            return count;
        // Invariant: x_lo >= x > x_hi.
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (points[mid].x >= x)
                lo = mid;
            else
                hi = mid;
        }
    }
    return lo;
}

float CPointArray::MovingAverage(int index, int n) const
{
    const int count = GetSize();
    if (count == 0)
        return 0.0f;
    if (index < 0 || index >= count)
        throw std::invalid_argument("point index out of range");
    // The window shrinks equally on both sides to stay centred: with 10 points, index 1 and n = 3
    // it becomes 1, averaging points 0 to 2. A negative n gives the point's own y.
    n = std::max(0, std::min({n, index, count - 1 - index}));
    return meanY(index - n, index + n + 1);
}

float CPointArray::BlockAverage(int index, int n) const
{
    const int count = GetSize();
    if (count == 0)
        return 0.0f;
    if (index < 0 || index >= count)
        throw std::invalid_argument("point index out of range");
    // With 10 points, index 8 and n = 5, two remain: points 8 and 9.
    n = std::min(n, count - index);
    if (n < 1)
        return 0.0f;   // an empty block has no mean
    return meanY(index, index + n);
}

float CPointArray::meanY(int from, int to) const
{
    // Summed in double so that a long curve does not lose small values to rounding.
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += m_points[static_cast<size_t>(i)].y;
    return static_cast<float>(sum / (to - from));
}

void CPointArray::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<quint32>(m_points.size()));
        for (const CPointF &p : m_points)
            ar << p.x << p.y;
        return;
    }
    // Grown point by point, so a count that the data cannot hold ends in endOfFile
    // without a large allocation first.
    const quint32 count = ar.ReadCount(0);
    std::vector<CPointF> points;
    for (quint32 i = 0; i < count; ++i) {
        CPointF p;
        ar >> p.x >> p.y;
        points.push_back(p);
    }
    // Replaced only after the last point was read, so a read that throws leaves the old curve
    // intact.
    m_points = std::move(points);
}
