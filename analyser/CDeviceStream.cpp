#include "analyser/CDeviceStream.h"

#include "analyser/CDeviceDesc.h"

IStream::Status CDeviceStream::Read(void *buffer, quint32 count, quint32 *done)
{
    const CCommandResult r = m_unit->ReadBlock(static_cast<quint8 *>(buffer), int(count), int(m_position));
    const bool ok = !r.Failed();
    if (done)
        *done = ok ? quint32(r.nCode) : 0;
    if (!ok)
        return Status::Fail;
    m_position += quint32(r.nCode);
    return Status::Ok;
}

IStream::Status CDeviceStream::Write(const void *buffer, quint32 count, quint32 *done)
{
    const CCommandResult r =
        m_unit->WriteBlock(static_cast<const quint8 *>(buffer), int(count), int(m_position));
    const bool ok = !r.Failed();
    if (done)
        *done = ok ? quint32(r.nCode) : 0;
    if (!ok)
        return Status::Fail;
    m_position += quint32(r.nCode);
    return Status::Ok;
}

IStream::Status CDeviceStream::Seek(qint64 move, Origin origin, quint64 *newPosition)
{
    switch (origin) {
    case Origin::Begin: m_position = quint32(move); break;
    case Origin::Current: m_position += quint32(move); break;
    case Origin::End: return Status::InvalidArg;
    }
    if (newPosition)
        *newPosition = m_position;
    return Status::Ok;
}
