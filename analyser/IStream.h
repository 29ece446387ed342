#pragma once

#include <QtGlobal>

// A seekable byte stream: what a parameter block is saved into and loaded from. The unit's
// memory (CDeviceStream), a memory buffer (CMemoryStream) and the streams of the unit
// parameter file all offer it.
class IStream
{
public:
    enum class Origin { Begin, Current, End };
    enum class Status { Ok, Fail, InvalidArg, NotImpl };

    virtual ~IStream() = default;

    // Reads up to count bytes at the position; *done (may be null) gets the count moved.
    virtual Status Read(void *buffer, quint32 count, quint32 *done) = 0;
    virtual Status Write(const void *buffer, quint32 count, quint32 *done) = 0;
    virtual Status Seek(qint64 move, Origin origin, quint64 *newPosition) = 0;
    virtual Status SetSize(quint64 size) = 0;

    // Reads exactly count bytes; a short read is a failure.
    bool readAll(void *buffer, quint32 count)
    {
        quint32 done = 0;
        return Read(buffer, count, &done) == Status::Ok && done == count;
    }
    bool writeAll(const void *buffer, quint32 count)
    {
        quint32 done = 0;
        return Write(buffer, count, &done) == Status::Ok && done == count;
    }
    void Rewind() { Seek(0, Origin::Begin, nullptr); }
};
