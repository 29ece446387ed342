/*
 * Turns numbers, strings and object graphs into archive bytes and back over one QIODevice: the
 * caller's, or an owned QBuffer when the data is in memory or comes from a sequential source.
 * Numbers pass through writeLE and readLE, which end in Write and Read, where short data and
 * device errors become exceptions. WriteObject and readObject number classes and objects in the
 * same order, then call the object's Serialize, which comes back into the archive for its fields.
 * Both directions of a Serialize must therefore handle the same fields in the same order.
 */
#include "platform/CArchive.h"

#include "platform/CClassRegistry.h"
#include "platform/Gbk.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <bit>
#include <cstring>

namespace {

constexpr quint16 nullTag = 0x0000;
constexpr quint16 newClassTag = 0xFFFF;
constexpr quint16 classTag = 0x8000;
// Announces a 32-bit tag. Numbers below it fit into the 16-bit form; this value itself and
// everything above need the long one.
constexpr quint16 bigObjectTag = 0x7FFF;
// Marks a class in the 32-bit form, as classTag does in the 16-bit form.
constexpr quint32 bigClassTag = 0x80000000u;
constexpr quint32 maxMapCount = 0x3FFFFFFE;
constexpr int maxClassNameLength = 64;   // names of 64 bytes and more are refused
// Standing where a 16-bit string length is expected, it says that UTF-16 text follows.
constexpr quint16 unicodeMarker = 0xFFFE;
// Records inside records; deeper data is hostile and would exhaust the stack.
constexpr size_t maxNesting = 200;

QString Utf16LeText(const QByteArray &bytes)
{
    // An odd last byte would be ignored; readStringBytes delivers an even number for wide strings.
    const qsizetype length = bytes.size() / 2;
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QChar(quint16(quint8(bytes[2 * i]) | quint8(bytes[2 * i + 1]) << 8));
    return text;
}

// Keeps a stack entry for exactly as long as a record is being read or written.
template <class T> class StackEntry
{
public:
    // The destructor also runs when Serialize throws, so the stacks stay correct for the enclosing
    // record.
    StackEntry(std::vector<T> &stack, T value) : m_stack(stack) { m_stack.push_back(value); }
    ~StackEntry() { m_stack.pop_back(); }
    StackEntry(const StackEntry &) = delete;
    StackEntry &operator=(const StackEntry &) = delete;

private:
    std::vector<T> &m_stack;
};

} // namespace

CArchive::CArchive(QIODevice *device, Mode mode, const CClassRegistry *registry)
    : m_mode(mode), m_device(device), m_registry(registry ? registry : &CClassRegistry::global())
{
    if (mode == load) {
        // Keeps the vector's size equal to m_mapCount, which starts at 1; each later entry then
        // lands at the index newIndex gave out.
        m_loaded.resize(1);   // number 0 is the null object
        if (device->isSequential()) {
            // Lengths are checked against what is left, so a pipe is read up front.
            m_ownBuffer = std::make_unique<QBuffer>();
            m_ownBuffer->setData(device->readAll());
            m_ownBuffer->open(QIODevice::ReadOnly);
            m_device = m_ownBuffer.get();
        }
    }
}

CArchive::CArchive(const QByteArray &bytes, const CClassRegistry *registry)
    : m_mode(load), m_device(nullptr), m_registry(registry ? registry : &CClassRegistry::global())
{
    m_loaded.resize(1);
    m_ownBuffer = std::make_unique<QBuffer>();
    m_ownBuffer->setData(bytes);
    m_ownBuffer->open(QIODevice::ReadOnly);
    m_device = m_ownBuffer.get();
}

CArchive::CArchive(QByteArray *out, const CClassRegistry *registry)
    : m_mode(store), m_device(nullptr), m_registry(registry ? registry : &CClassRegistry::global())
{
    m_ownBuffer = std::make_unique<QBuffer>(out);
    // Append keeps what the array already holds and writes behind it.
    m_ownBuffer->open(QIODevice::WriteOnly | QIODevice::Append);
    m_device = m_ownBuffer.get();
}

// Defined here because the header only declares QBuffer, and unique_ptr needs the complete type to
// delete it.
CArchive::~CArchive() = default;

qint64 CArchive::remaining() const
{
    // Never negative, so the length checks can compare against it directly.
    return std::max<qint64>(0, m_device->size() - m_device->pos());
}

qint64 CArchive::offset() const
{
    return m_device->pos();
}

void CArchive::fail(CArchiveException::Cause cause, const QString &what) const
{
    // The offset is the device position at the time of the fault, usually just behind the field
    // that was refused.
    throw CArchiveException(cause, QStringLiteral("文件已损坏或格式不对 (偏移 %1): %2").arg(offset()).arg(what));
}

void CArchive::Write(const char *data, qint64 length)
{
    if (length <= 0)
        return;
    if (m_device->write(data, length) != length)
        throw CArchiveException(CArchiveException::deviceError,
                                QStringLiteral("写文件失败: %1").arg(m_device->errorString()));
}

void CArchive::Read(char *data, qint64 length)
{
    if (length <= 0)
        return;
    // Checked first to tell the two faults apart: too few bytes is endOfFile, a short read in
    // spite of enough bytes is deviceError.
    if (length > remaining())
        fail(CArchiveException::endOfFile, QStringLiteral("数据意外结束"));
    if (m_device->read(data, length) != length)
        throw CArchiveException(CArchiveException::deviceError,
                                QStringLiteral("读文件失败: %1").arg(m_device->errorString()));
}

QByteArray CArchive::ReadBytes(qint64 length)
{
    // Has to come before the allocation, or a damaged length could ask for a huge buffer.
    if (length < 0 || length > remaining())
        fail(CArchiveException::endOfFile, QStringLiteral("数据意外结束"));
    QByteArray bytes(length, Qt::Uninitialized);
    Read(bytes.data(), length);
    return bytes;
}

template <class T> void CArchive::writeLE(T v)
{
    using U = std::make_unsigned_t<T>;
    // Shifting the unsigned form brings in zeros for negative values too. 0x1234 goes out as 34
    // 12, whatever the byte order of the machine.
    U u = static_cast<U>(v);
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<char>(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
    Write(bytes, sizeof bytes);
}

template <class T> T CArchive::readLE()
{
    using U = std::make_unsigned_t<T>;
    unsigned char bytes[sizeof(T)];
    Read(reinterpret_cast<char *>(bytes), sizeof bytes);
    U u = 0;
    // Starts with the last byte, the most significant one: 34 12 gives 0x12, then 0x1234.
    for (size_t i = sizeof(T); i-- > 0;)
        u = static_cast<U>((u << 8) | bytes[i]);
    return static_cast<T>(u);
}

CArchive &CArchive::operator<<(qint8 v) { writeLE(v); return *this; }
CArchive &CArchive::operator<<(quint8 v) { writeLE(v); return *this; }
CArchive &CArchive::operator<<(qint16 v) { writeLE(v); return *this; }
CArchive &CArchive::operator<<(quint16 v) { writeLE(v); return *this; }
CArchive &CArchive::operator<<(qint32 v) { writeLE(v); return *this; }
CArchive &CArchive::operator<<(quint32 v) { writeLE(v); return *this; }
CArchive &CArchive::operator<<(qint64 v) { writeLE(v); return *this; }
CArchive &CArchive::operator<<(quint64 v) { writeLE(v); return *this; }
// The bit pattern is stored as an integer of the same size, so NaN and negative zero keep their
// bits.
CArchive &CArchive::operator<<(float v) { writeLE(std::bit_cast<quint32>(v)); return *this; }
CArchive &CArchive::operator<<(double v) { writeLE(std::bit_cast<quint64>(v)); return *this; }

CArchive &CArchive::operator>>(qint8 &v) { v = readLE<qint8>(); return *this; }
CArchive &CArchive::operator>>(quint8 &v) { v = readLE<quint8>(); return *this; }
CArchive &CArchive::operator>>(qint16 &v) { v = readLE<qint16>(); return *this; }
CArchive &CArchive::operator>>(quint16 &v) { v = readLE<quint16>(); return *this; }
CArchive &CArchive::operator>>(qint32 &v) { v = readLE<qint32>(); return *this; }
CArchive &CArchive::operator>>(quint32 &v) { v = readLE<quint32>(); return *this; }
CArchive &CArchive::operator>>(qint64 &v) { v = readLE<qint64>(); return *this; }
CArchive &CArchive::operator>>(quint64 &v) { v = readLE<quint64>(); return *this; }
CArchive &CArchive::operator>>(float &v) { v = std::bit_cast<float>(readLE<quint32>()); return *this; }
CArchive &CArchive::operator>>(double &v) { v = std::bit_cast<double>(readLE<quint64>()); return *this; }

bool CArchive::ReadBOOL()
{
    // Any non-zero value counts as true, not just the 1 that WriteBOOL stores.
    return readLE<qint32>() != 0;
}

void CArchive::WriteCount(quint32 count)
{
    // 65534 still takes two bytes, FE FF; 65535 would look like the escape and becomes FF FF FF FF
    // 00 00.
    if (count < 0xFFFF) {
        writeLE(quint16(count));
    } else {
        writeLE(quint16(0xFFFF));
        writeLE(count);
    }
}

quint32 CArchive::ReadCount(qint64 elementSize)
{
    quint32 count = readLE<quint16>();
    if (count == 0xFFFF)
        count = readLE<quint32>();
    // Multiplied in 64 bits, so a 32-bit count with a small element size cannot wrap. With 1000
    // elements of at least 2 bytes, 2000 bytes must be left. An elementSize of 0 or less switches
    // the check off.
    if (qint64(count) * std::max<qint64>(elementSize, 0) > remaining())
        fail(CArchiveException::badLength, QStringLiteral("个数 %1 超出文件的长度").arg(count));
    return count;
}

void CArchive::WriteString(const QString &text)
{
    WriteRawString(Gbk::encode(text));
}

void CArchive::WriteRawString(const QByteArray &bytes)
{
    const qint64 n = bytes.size();
    // 254 bytes take a one-byte length, 255 take FF FF 00. The middle form ends at 65533, because
    // 0xFFFE in its place would be read as the UTF-16 marker.
    if (n < 0xFF) {
        writeLE(quint8(n));
    } else if (n < 0xFFFE) {
        writeLE(quint8(0xFF));
        writeLE(quint16(n));
    } else {
        writeLE(quint8(0xFF));
        writeLE(quint16(0xFFFF));
        writeLE(quint32(n));
    }
    WriteBytes(bytes);
}

QString CArchive::ReadString()
{
    bool wide = false;
    const QByteArray bytes = readStringBytes(&wide);
    if (!wide) {
        bool clean = true;
        const QString text = Gbk::decode(bytes, &clean);
        // Bytes GBK cannot read would be stored again as '?': read them so at once, so
        // the text in memory is the text that will be written.
        return clean ? text : Gbk::decode(Gbk::encode(text));
    }
    // Read as the 8-bit text it always becomes: what GBK cannot hold turns to '?'.
    return Gbk::decode(Gbk::encode(Utf16LeText(bytes)));
}

QByteArray CArchive::ReadRawString()
{
    bool wide = false;
    const QByteArray bytes = readStringBytes(&wide);
    // Only wide text is converted; 8-bit strings are handed on untouched, even where GBK cannot
    // decode them.
    return wide ? Gbk::encode(Utf16LeText(bytes)) : bytes;
}

QByteArray CArchive::readStringBytes(bool *wide)
{
    *wide = false;
    qint64 length = readLE<quint8>();
    if (length == 0xFF) {
        length = readLE<quint16>();
        if (length == unicodeMarker) {
            // A UTF-16 string: its length starts again with one byte.
            *wide = true;
            length = readLE<quint8>();
            if (length == 0xFF)
                length = readLE<quint16>();
        }
        // Shared by both kinds of string. A marker found here is either a second one or a wide
        // length of 0xFFFE, and neither is accepted.
        if (length == 0xFFFF)
            length = readLE<quint32>();
        else if (length == unicodeMarker)
            fail(CArchiveException::badFormat, QStringLiteral("字符串的长度不对"));
    }
    // A UTF-16 length counts 16-bit units, so 5 units take 10 bytes. The product is formed in 64
    // bits and cannot overflow.
    const qint64 byteCount = *wide ? length * 2 : length;
    if (byteCount > remaining())
        fail(CArchiveException::badLength, QStringLiteral("字符串的长度 %1 超出文件的长度").arg(length));
    return ReadBytes(byteCount);
}

void CArchive::WriteStringArray(const QStringList &strings)
{
    WriteCount(static_cast<quint32>(strings.size()));
    for (const QString &s : strings)
        WriteString(s);
}

QStringList CArchive::ReadStringArray()
{
    // Even an empty string takes its one length byte, hence the minimum of 1.
    const quint32 count = ReadCount(1);
    QStringList strings;
    strings.reserve(qsizetype(reserveFor(count)));
    for (quint32 i = 0; i < count; ++i)
        strings.append(ReadString());
    return strings;
}

quint32 CArchive::newIndex()
{
    if (m_mapCount > maxMapCount)
        fail(CArchiveException::badIndex, QStringLiteral("对象太多"));
    // Storing and loading both draw from this counter. A call added or left out on one side shifts
    // the later numbers and breaks the references.
    return m_mapCount++;
}

void CArchive::WriteObject(const CObject *object)
{
    if (!object) {
        writeLE(nullTag);
        return;
    }
    // Objects are recognised by address. They must stay alive until the archive is finished, as a
    // new object at a freed address would be written as a reference to the old one.
    if (const auto known = m_storedObjects.constFind(object); known != m_storedObjects.cend()) {
        if (*known < bigObjectTag) {
            writeLE(quint16(*known));
        } else {
            writeLE(bigObjectTag);
            writeLE(quint32(*known));
        }
        return;
    }

    const CRuntimeClass *cls = object->GetRuntimeClass();
    // The first object of a class gives the class number 1 and itself 2. The next object of that
    // class starts with tag 0x8001 and becomes 3; writing the first one again stores just 0x0002.
    if (const auto known = m_storedClasses.constFind(cls); known != m_storedClasses.cend()) {
        if (*known < bigObjectTag) {
            writeLE(quint16(classTag | *known));
        } else {
            writeLE(bigObjectTag);
            writeLE(quint32(bigClassTag | *known));
        }
    } else {
        const QByteArray name(cls->m_lpszClassName);
        // Checked in debug builds only; readObject refuses names of this length or longer.
        Q_ASSERT(name.size() < maxClassNameLength);
        writeLE(newClassTag);
        writeLE(cls->schema());
        writeLE(quint16(name.size()));
        WriteBytes(name);
        // The class takes its number before the object does, in the order readObject fills
        // m_loaded.
        m_storedClasses.insert(cls, newIndex());
    }
    // Numbered before its record, so that the record may refer back to the object.
    m_storedObjects.insert(object, newIndex());
    StackEntry entry(m_storingClasses, cls);
    // Serialize serves both directions and so is not const; while storing it is expected to leave
    // the object unchanged.
    const_cast<CObject *>(object)->Serialize(*this);
}

CObject *CArchive::ReadObject(const CRuntimeClass *expected, bool *created)
{
    return readObject(expected, newOrReference, created);
}

CObject *CArchive::readObject(const CRuntimeClass *expected, Accept accept, bool *created)
{
    if (created)
        *created = false;
    // m_schemas holds one entry per record being read, so its size is the nesting depth.
    if (m_schemas.size() >= maxNesting)
        fail(CArchiveException::badFormat, QStringLiteral("对象嵌套太深"));

    const quint16 tag = readLE<quint16>();
    const CRuntimeClass *cls = nullptr;
    quint16 schema = 0;

    if (tag == newClassTag) {
        schema = readLE<quint16>();
        const quint16 nameLength = readLE<quint16>();
        if (nameLength >= maxClassNameLength)
            fail(CArchiveException::badClass, QStringLiteral("类名太长"));
        const QByteArray name = ReadBytes(nameLength);
        cls = m_registry->find(name);
        if (!cls)
            fail(CArchiveException::badClass, QStringLiteral("未知的类 \"%1\"").arg(QString::fromLatin1(name)));
        // A versionable class may be read with another schema; its Serialize can ask
        // GetObjectSchema which one was stored.
        if (schema != cls->schema() && !cls->isVersionable())
            fail(CArchiveException::badSchema,
                 QStringLiteral("类 %1 的版本 %2 不能读").arg(QString::fromLatin1(name)).arg(schema));
        Loaded entry;
        entry.kind = Loaded::classEntry;
        entry.cls = cls;
        entry.schema = schema;
        newIndex();
        m_loaded.push_back(entry);
    } else {
        // Brings the short form to the layout of the long one: 0x8001 becomes 0x80000001, class
        // bit on top and number 1 below, while 0x0002 stays 2.
        const quint32 objectTag = tag == bigObjectTag ? readLE<quint32>()
                                                      : (quint32(tag & classTag) << 16) | (tag & ~classTag);
        const quint32 index = objectTag & ~bigClassTag;
        // Only numbers already given out are valid, so a reference cannot point forward.
        if (index >= m_loaded.size())
            fail(CArchiveException::badIndex, QStringLiteral("引用了不存在的编号 %1").arg(index));
        const Loaded &entry = m_loaded[index];
        if (objectTag & bigClassTag) {
            // The kind is checked because classes and objects share the numbers; this also turns
            // away entries marked dropped.
            if (entry.kind != Loaded::classEntry)
                fail(CArchiveException::badIndex, QStringLiteral("编号 %1 不是一个类").arg(index));
            cls = entry.cls;
            schema = entry.schema;
        } else {
            // Comes before the accept check, so null is allowed in all three modes.
            if (index == 0)
                return nullptr;
            if (entry.kind != Loaded::objectEntry)
                fail(CArchiveException::badIndex, QStringLiteral("编号 %1 不是一个对象").arg(index));
            if (accept == onlyNew)
                fail(CArchiveException::badIndex, QStringLiteral("对象 %1 出现了两次").arg(index));
            if (expected && !entry.object->IsKindOf(expected))
                fail(CArchiveException::badClass,
                     QStringLiteral("对象 %1 的类不对").arg(index));
            // May be an object whose own record is still being read, for instance a child pointing
            // back to its parent; its fields are then only partly filled.
            return entry.object;
        }
    }

    if (accept == onlyReference)
        fail(CArchiveException::badIndex, QStringLiteral("这里只能引用已读的对象"));
    // The templates in the header cast the result with static_cast and rely on this check. It
    // comes before creation, so a wrong class is never instantiated.
    if (expected && !cls->IsDerivedFrom(expected))
        fail(CArchiveException::badClass,
             QStringLiteral("类 %1 不是所需的 %2").arg(QString::fromLatin1(cls->m_lpszClassName),
                                                    QString::fromLatin1(expected->m_lpszClassName)));
    std::unique_ptr<CObject> object(cls->CreateObject());
    if (!object)
        fail(CArchiveException::badClass,
             QStringLiteral("类 %1 不能创建").arg(QString::fromLatin1(cls->m_lpszClassName)));

    // Numbered before Serialize, as in WriteObject, so that references inside the record find the
    // object. Objects nested in it get higher numbers.
    const quint32 index = newIndex();
    Loaded entry;
    entry.kind = Loaded::objectEntry;
    entry.cls = cls;
    entry.object = object.get();
    m_loaded.push_back(entry);
    try {
        StackEntry schemaEntry(m_schemas, schema);
        object->Serialize(*this);
    } catch (...) {
        // The object goes, and with it whatever its record had read so far.
        for (size_t i = index; i < m_loaded.size(); ++i) {
            // Entries from this index on may point to deleted objects. Marking them makes a later
            // reference fail with badIndex instead of returning a dangling pointer; class entries
            // remain valid and are kept.
            if (m_loaded[i].kind == Loaded::objectEntry)
                m_loaded[i] = Loaded {Loaded::dropped};
        }
        throw;
    }
    if (created)
        *created = true;
    // Ownership passes to the caller only here; on the earlier ways out by exception the
    // unique_ptr deletes the object.
    return object.release();
}

quint16 CArchive::GetObjectSchema() const
{
    // Outside any record the answer is 0. Inside nested records it is the schema of the innermost
    // one, and the outer one holds again once that is finished.
    if (IsStoring())
        return m_storingClasses.empty() ? 0 : m_storingClasses.back()->schema();
    return m_schemas.empty() ? 0 : m_schemas.back();
}

void CArchive::Flush()
{
    if (IsStoring() && m_device->isWritable()) {
        // Only file devices are flushed; for a buffer in memory or another kind of device the call
        // does nothing.
        if (auto *file = qobject_cast<QFileDevice *>(m_device); file && !file->flush())
            throw CArchiveException(CArchiveException::deviceError,
                                    QStringLiteral("写文件失败: %1").arg(file->errorString()));
    }
}
