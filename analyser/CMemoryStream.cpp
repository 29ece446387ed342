/*
 * Implements a stream over a byte array, with one position that reads and writes share and
 * advance. Seek may put that position past the end of the data: a read there delivers nothing, and
 * a write first fills the gap with zeros.
 */
#include "analyser/CMemoryStream.h"

#include <cstring>

IStream::Status CMemoryStream::Read(void *buffer, quint32 count, quint32 *done)
{
    const quint64 size = quint64(m_data.size());
    // The position is tested first because the unsigned subtraction would wrap if it lay past the
    // end. With 10 bytes held and the position at 8, a request for 5 gives 2 and still returns Ok,
    // so a caller must look at done to notice a short read.
    const quint64 n = m_position >= size ? 0 : qMin<quint64>(count, size - m_position);
    if (n > 0)
        std::memcpy(buffer, m_data.constData() + m_position, n);
    m_position += n;
    if (done)
        *done = quint32(n);
    return Status::Ok;
}

IStream::Status CMemoryStream::Write(const void *buffer, quint32 count, quint32 *done)
{
    if (done)
        *done = 0;
    const quint64 end = m_position + count;
    // Checked before anything changes, so a refused write leaves data and position as they were.
    if (end > MaxSize)
        return Status::Fail;
    if (end > quint64(m_data.size()))
        m_data.resize(qsizetype(end), '\0');
    if (count > 0)
        std::memcpy(m_data.data() + m_position, buffer, count);
    m_position = end;
    if (done)
        *done = count;
    return Status::Ok;
}

IStream::Status CMemoryStream::Seek(qint64 move, Origin origin, quint64 *newPosition)
{
    qint64 base = 0;
    switch (origin) {
    case Origin::Begin: base = 0; break;
    case Origin::Current: base = qint64(m_position); break;
    case Origin::End: base = m_data.size(); break;
    }
    const qint64 target = base + move;
    if (target < 0 || quint64(target) > MaxSize)
        return Status::InvalidArg;
    m_position = quint64(target);
    if (newPosition)
        *newPosition = m_position;
    return Status::Ok;
}

IStream::Status CMemoryStream::SetSize(quint64 size)
{
    if (size > MaxSize)
        return Status::Fail;
    // The position is not moved, so after shrinking it may lie past the end.
    m_data.resize(qsizetype(size), '\0');
    return Status::Ok;
}
