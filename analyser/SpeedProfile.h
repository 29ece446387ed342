#pragma once

#include <QByteArray>
#include <QtGlobal>

// The speed ramp of one stepper axis of the motor and pump units; 5 bytes in a
// parameter block (start Hz, top Hz as 16 bits each, step in 0.1 Hz as 8 bits).
struct SpeedProfile
{
    quint16 minimum = 0;
    quint16 maximum = 0;
    quint8 step = 0;

    static constexpr int Size = 5;

    static SpeedProfile read(const QByteArray &block, int at);
    void write(QByteArray &block, int at) const;

    friend bool operator==(const SpeedProfile &, const SpeedProfile &) = default;
};
