#pragma once

#include "platform/CArchiveException.h"
#include "platform/CObject.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

class CClassRegistry;
class QIODevice;
class QBuffer;

// Reads or writes the binary archive format of the workstation's files (User.dat, *.ptp
// templates, the report column file, plug-in settings), byte for byte:
// - numbers little-endian, BOOL as 32 bits, float and double as IEEE bits;
// - counts as 16 bits, or 0xFFFF and 32 bits from 0xFFFF on;
// - strings as a length (1, 3 or 7 bytes) and GBK text; a UTF-16 string is read too;
//   lengths and counts past 32 bits (never written by a 32-bit writer) are not read;
// - objects with class tags: a new class (0xFFFF, schema, name), a known class
//   (0x8000 | number), a reference to an object already in the archive (its number), or
//   none (0). Classes and objects share one counter that starts at 1 in each archive.
//
// Every fault of the data raises CArchiveException; no length read from the data is
// allocated before it is checked against the bytes that are left.
//
// Objects read: a new object belongs to the caller. ReadNewObject wraps it in a unique_ptr
// and refuses a reference, so that a damaged file cannot give one object two owners;
// ReadObjectRef accepts only a reference, so that nothing read there is left unowned.
// An object whose record fails to read is deleted.
class CArchive
{
public:
    enum Mode { store, load };

    // Over an open device: storing writes at its position, loading reads from its position
    // to its end. The device must outlive the archive.
    CArchive(QIODevice *device, Mode mode, const CClassRegistry *registry = nullptr);
    // Loading from bytes in memory.
    explicit CArchive(const QByteArray &bytes, const CClassRegistry *registry = nullptr);
    // Storing appended to bytes in memory.
    explicit CArchive(QByteArray *out, const CClassRegistry *registry = nullptr);
    ~CArchive();
    CArchive(const CArchive &) = delete;
    CArchive &operator=(const CArchive &) = delete;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    // Bytes left to read.
    qint64 remaining() const;

    // Plain bytes.
    void Write(const char *data, qint64 length);
    void WriteBytes(const QByteArray &bytes) { Write(bytes.constData(), bytes.size()); }
    QByteArray ReadBytes(qint64 length);   // all of them, or endOfFile
    void Read(char *data, qint64 length);  // all of them, or endOfFile

    CArchive &operator<<(qint8 v);
    CArchive &operator<<(quint8 v);
    CArchive &operator<<(qint16 v);
    CArchive &operator<<(quint16 v);
    CArchive &operator<<(qint32 v);
    CArchive &operator<<(quint32 v);
    CArchive &operator<<(qint64 v);
    CArchive &operator<<(quint64 v);
    CArchive &operator<<(float v);
    CArchive &operator<<(double v);
    CArchive &operator<<(const QString &s) { WriteString(s); return *this; }
    CArchive &operator<<(bool) = delete;   // a BOOL is 32 bits: WriteBOOL

    CArchive &operator>>(qint8 &v);
    CArchive &operator>>(quint8 &v);
    CArchive &operator>>(qint16 &v);
    CArchive &operator>>(quint16 &v);
    CArchive &operator>>(qint32 &v);
    CArchive &operator>>(quint32 &v);
    CArchive &operator>>(qint64 &v);
    CArchive &operator>>(quint64 &v);
    CArchive &operator>>(float &v);
    CArchive &operator>>(double &v);
    CArchive &operator>>(QString &s) { s = ReadString(); return *this; }
    CArchive &operator>>(bool &) = delete;

    void WriteBOOL(bool v) { *this << qint32(v ? 1 : 0); }
    bool ReadBOOL();

    void WriteCount(quint32 count);
    // A count of elements that each take at least elementSize bytes; a count that cannot
    // fit in the bytes left is badLength. Elements that are read at once (raw numbers) may
    // be allocated for the whole count; elements that hold records should not be reserved
    // for more than a few, as records nested in records would multiply the memory.
    quint32 ReadCount(qint64 elementSize = 1);

    void WriteString(const QString &text);
    QString ReadString();
    // The same string forms over the stored bytes themselves, for texts that must be
    // written back exactly as they were read (GBK bytes no QString would keep). A UTF-16
    // string reads as its GBK bytes.
    void WriteRawString(const QByteArray &bytes);
    QByteArray ReadRawString();

    // Objects with their class tags. WriteObject(nullptr) writes the null tag; an object
    // written before in this archive is written as a reference.
    void WriteObject(const CObject *object);
    // Any object of the expected class (or derived from it; null: any class), new or a
    // reference, or null for the null tag. *created (when given) tells whether the object
    // is new, and so the caller's.
    CObject *ReadObject(const CRuntimeClass *expected, bool *created = nullptr);
    // A new object of class T, or null for the null tag; a reference is badIndex.
    template <class T> std::unique_ptr<T> ReadNewObject()
    {
        return std::unique_ptr<T>(static_cast<T *>(readObject(RUNTIME_CLASS(T), onlyNew, nullptr)));
    }
    // An object of class T read before (the caller does not own it), or null for the null
    // tag; a new object is badIndex.
    template <class T> T *ReadObjectRef()
    {
        return static_cast<T *>(readObject(RUNTIME_CLASS(T), onlyReference, nullptr));
    }
    // The stored schema of the object being read (for a versionable class), or the
    // class's schema while storing.
    quint16 GetObjectSchema() const;

    // The collection forms: a count, then each element.
    template <class Range> void WriteObjectList(const Range &objects);
    template <class T> std::vector<std::unique_ptr<T>> ReadObjectList();
    template <class T> std::vector<T *> ReadObjectRefList();
    void WriteStringArray(const QStringList &strings);
    QStringList ReadStringArray();
    // A map from string to object: a count, then each key followed by its object.
    template <class T> void WriteStringMap(const std::map<QString, std::unique_ptr<T>> &map);
    template <class T> std::map<QString, std::unique_ptr<T>> ReadStringMap();

    // Pushes what was written to the device (QFile buffers).
    void Flush();

private:
    struct Loaded
    {
        enum Kind { none, classEntry, objectEntry, dropped } kind = none;
        const CRuntimeClass *cls = nullptr;
        quint16 schema = 0;
        CObject *object = nullptr;
    };

    // Lists inside records reserve room before their elements are read; a stored count
    // only ever reserves a little, so nested lists cannot multiply the memory taken.
    static size_t reserveFor(quint32 count) { return std::min<size_t>(count, 1024); }
    template <class T> void writeLE(T v);
    template <class T> T readLE();
    enum Accept { onlyNew, onlyReference, newOrReference };
    CObject *readObject(const CRuntimeClass *expected, Accept accept, bool *created);
    QByteArray readStringBytes(bool *wide);
    quint32 newIndex();
    qint64 offset() const;
    [[noreturn]] void fail(CArchiveException::Cause cause, const QString &what) const;

    Mode m_mode;
    QIODevice *m_device;
    std::unique_ptr<QBuffer> m_ownBuffer;
    const CClassRegistry *m_registry;
    quint32 m_mapCount = 1;

    // Storing: the numbers given to classes and objects.
    QHash<const CRuntimeClass *, quint32> m_storedClasses;
    QHash<const CObject *, quint32> m_storedObjects;
    // Loading: what each number stands for (entry 0 is the null object).
    std::vector<Loaded> m_loaded;
    // Loading: the stored schema of each object being read, innermost last.
    std::vector<quint16> m_schemas;
    std::vector<const CRuntimeClass *> m_storingClasses;
};

template <class Range> void CArchive::WriteObjectList(const Range &objects)
{
    WriteCount(static_cast<quint32>(std::size(objects)));
    for (const auto &object : objects)
        WriteObject(std::to_address(object));   // raw pointers and unique_ptrs, null ones too
}

template <class T> std::vector<std::unique_ptr<T>> CArchive::ReadObjectList()
{
    const quint32 count = ReadCount(2);
    std::vector<std::unique_ptr<T>> list;
    list.reserve(reserveFor(count));
    for (quint32 i = 0; i < count; ++i)
        list.push_back(ReadNewObject<T>());
    return list;
}

template <class T> std::vector<T *> CArchive::ReadObjectRefList()
{
    const quint32 count = ReadCount(2);
    std::vector<T *> list;
    list.reserve(reserveFor(count));
    for (quint32 i = 0; i < count; ++i)
        list.push_back(ReadObjectRef<T>());
    return list;
}

template <class T> void CArchive::WriteStringMap(const std::map<QString, std::unique_ptr<T>> &map)
{
    WriteCount(static_cast<quint32>(map.size()));
    for (const auto &[key, object] : map) {
        WriteString(key);
        WriteObject(object.get());
    }
}

template <class T> std::map<QString, std::unique_ptr<T>> CArchive::ReadStringMap()
{
    const quint32 count = ReadCount(3);
    std::map<QString, std::unique_ptr<T>> map;
    for (quint32 i = 0; i < count; ++i) {
        QString key = ReadString();
        map[key] = ReadNewObject<T>();   // a key stored twice: the later object holds
    }
    return map;
}
