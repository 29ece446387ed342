#pragma once

#include "analyser/CCommandResult.h"
#include "analyser/IStream.h"

class CDeviceDesc;

// A unit's memory as a stream: reads and writes go through the unit's chunked block
// transfers at the stream position. Made on the caller's stack over a unit it does not own.
class CDeviceStream : public IStream
{
public:
    explicit CDeviceStream(CDeviceDesc *unit, quint32 position = 0)
        : m_position(position), m_unit(unit) {}

    Status Read(void *buffer, quint32 count, quint32 *done) override;
    Status Write(const void *buffer, quint32 count, quint32 *done) override;
    // From the start or the current position (low 32 bits); from the end: InvalidArg.
    Status Seek(qint64 move, Origin origin, quint64 *newPosition) override;
    // A unit's memory has a fixed size.
    Status SetSize(quint64) override { return Status::NotImpl; }

    quint32 position() const { return m_position; }

private:
    // Reports a block transfer's byte count and advances the position past it.
    Status Moved(const CCommandResult &result, quint32 *done);

    quint32 m_position;
    CDeviceDesc *m_unit;
};
