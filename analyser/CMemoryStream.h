#pragma once

#include "analyser/IStream.h"

#include <QByteArray>

// A stream over a growable buffer: the scratch copy a block is saved into before it is
// compared with the unit's memory or written into the parameter file.
class CMemoryStream : public IStream
{
public:
    CMemoryStream() = default;
    explicit CMemoryStream(QByteArray data) : m_data(std::move(data)) {}

    Status Read(void *buffer, quint32 count, quint32 *done) override;
    Status Write(const void *buffer, quint32 count, quint32 *done) override;
    Status Seek(qint64 move, Origin origin, quint64 *newPosition) override;
    Status SetSize(quint64 size) override;

    const QByteArray &data() const { return m_data; }
    quint64 position() const { return m_position; }

    // Streams beyond this are refused: no block comes near it.
    static constexpr quint64 MaxSize = 1 << 20;

private:
    QByteArray m_data;
    quint64 m_position = 0;
};
