/*
 * Maps stream calls onto a unit's block transfers: Read and Write pass the current position as the
 * address, and Moved turns the result into a status and advances the position.
 */
#include "analyser/CDeviceStream.h"

#include "analyser/CDeviceDesc.h"

IStream::Status CDeviceStream::Moved(const CCommandResult &result, quint32 *done)
{
    const bool ok = !result.Failed();
    // A failure reports 0 bytes and leaves the position where it was.
    if (done)
        *done = ok ? quint32(result.nCode) : 0;
    if (!ok)
        return Status::Fail;
    m_position += quint32(result.nCode);
    return Status::Ok;
}

IStream::Status CDeviceStream::Read(void *buffer, quint32 count, quint32 *done)
{
    return Moved(m_unit->ReadBlock(static_cast<quint8 *>(buffer), int(count), int(m_position)), done);
}

IStream::Status CDeviceStream::Write(const void *buffer, quint32 count, quint32 *done)
{
    return Moved(m_unit->WriteBlock(static_cast<const quint8 *>(buffer), int(count), int(m_position)),
                 done);
}

IStream::Status CDeviceStream::Seek(qint64 move, Origin origin, quint64 *newPosition)
{
    switch (origin) {
    case Origin::Begin: m_position = quint32(move); break;
    // Unsigned wrap handles backward moves: from 16, -8 gives 8.
    case Origin::Current: m_position += quint32(move); break;
    case Origin::End: return Status::InvalidArg;
    }
    if (newPosition)
        *newPosition = m_position;
    return Status::Ok;
}
