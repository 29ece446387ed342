#pragma once

#include "calibration/ICaliBlob.h"

// A calibration that is nothing but its blob; counts what it is handed.
struct FakeCalibration : ICaliBlob
{
    QByteArray blob;
    int loads = 0;

    explicit FakeCalibration(QByteArray b = {}) : blob(std::move(b)) {}
    QByteArray saveBlob() const override { return blob; }
    bool loadBlob(const QByteArray &b) override
    {
        blob = b;
        ++loads;
        return true;
    }
};

inline QByteArray patternBytes(int n, int seed = 1)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}
