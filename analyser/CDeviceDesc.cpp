/*
 * Builds command frames for one addressed unit, exchanges them through the current driver or a
 * simulated unit, and checks and decodes the replies. Callers format a request into a buffer, and
 * Exchange overwrites that buffer with the reply; ExchangeFixed also demands an exact length.
 * Status, version and memory access rest on these, and block transfers split the memory access
 * into chunks. Failures travel as result codes until RepeatOrThrow hands them to ThrowIfFailed.
 */
#include "analyser/CDeviceDesc.h"

#include "analyser/AnalyserFrame.h"
#include "analyser/CDeviceDriver.h"
#include "analyser/CDeviceException.h"
#include "analyser/IStream.h"
#include "platform/Clock.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Five transport failures in a row end a wait for a ready unit.
constexpr int WaitTransportFailures = 5;
constexpr int StatusBusy = 1;

// Tests bits 31 and 15, so a plain reply length or a status such as 1 counts as success.
bool failed(const CCommandResult &r)
{
    return (quint32(r.nCode) & CommandErrorMask) != 0;
}

} // namespace

// Keeps the address of the driver pointer, not the driver: the slot is read again at every
// exchange, so a replaced or cleared driver takes effect at once.
CDeviceDesc::CDeviceDesc(CDeviceDriver **driverSlot, int unit)
    : m_driverSlot(driverSlot), m_unit(unit)
{
}

CDeviceDesc::~CDeviceDesc() = default;

// Returns the old address so that a caller can put it back.
int CDeviceDesc::SetAddress(int unit)
{
    const int previous = m_unit;
    m_unit = unit;
    return previous;
}

CCommandResult CDeviceDesc::Transact(const char *request, int length, char *reply, int replySize,
                                     int *replyLength)
{
    if (m_simulated)
        return SimulatedTransact(request, length, reply, replySize, replyLength);
    return TransactThrough(m_driverSlot ? *m_driverSlot : nullptr, m_simulated, request, length,
                           reply, replySize, replyLength);
}

// Nothing is sent; the reply frame is the simulated unit's, built like a real one.
CCommandResult CDeviceDesc::SimulatedTransact(const char *request, int length, char *reply, int replySize,
                                              int *replyLength)
{
    // Frame layout: start, unit, command, data, four CRC digits, end. That is 8 characters plus
    // the data, so a request of length 8 has none.
    const char command = length > 2 ? request[2] : '\0';
    // The request's characters between the command letter and the CRC.
    const QByteArray data = length > 8 ? QByteArray(request + 3, length - 8) : QByteArray();
    QByteArray answer;
    {
        // The simulated memory is read and changed under this lock.
        std::lock_guard lock(m_simMutex);
        answer = SimulatedReply(command, data);
    }
    char frame[FrameBufferSize];
    int kept = 0;
    // Leaves room for the closing NUL; an answer too long for the frame gives an empty reply.
    if (answer.size() + 8 < FrameBufferSize)
        kept = FormatFrame(frame, char(m_unit), "%c%s", command, answer.constData());
    kept = qMin(kept, replySize);
    // Reply and request may be the same buffer, as in Exchange; the request's data was copied out
    // above.
    std::memcpy(reply, frame, size_t(kept));
    if (kept < replySize)
        reply[kept] = '\0';
    if (replyLength)
        *replyLength = kept;
    return CCommandResult(0);
}

// Wraps to 16 bits: 26 gives "001A" and -1 gives "FFFF".
QByteArray CDeviceDesc::Hex4(int value)
{
    return QByteArray::number(quint16(value), 16).toUpper().rightJustified(4, '0');
}

QByteArray CDeviceDesc::SimulatedReply(char command, const QByteArray &data)
{
    switch (command) {
    case 'B':
        return "0000";   // ready
    case 'C': {
        const int address = HexDecode(data.constData(), 4);
        const int count = data.size() >= 6 ? HexDecode(data.constData() + 4, 2) : 0;
        // Stops at the announced count or at the last complete pair of digits, whichever comes
        // first.
        for (int i = 0; i < count && 6 + 2 * i + 2 <= data.size(); ++i)
            m_simMemory.insert(quint16(address + i), quint8(HexDecode(data.constData() + 6 + 2 * i, 2)));
        return {};
    }
    case 'D': {
        if (data.size() < 6)
            return {};
        const int address = HexDecode(data.constData(), 4);
        const int count = HexDecode(data.constData() + 4, 2);
        QByteArray bytes;
        // Addresses never written read as 0, so the reply still has two digits for each byte asked
        // for.
        for (int i = 0; i < count; ++i)
            bytes.append(char(m_simMemory.value(quint16(address + i), 0)));
        return bytes.toHex().toUpper();
    }
    default:
        return {};
    }
}

int CDeviceDesc::FormatCommand(char *out, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = FormatFrameV(out, char(m_unit), format, args);
    va_end(args);
    return length;
}

CCommandResult CDeviceDesc::Exchange(char *buffer, int length, int *replyLength)
{
    // Starts as the request length, so that is what is reported if the transport leaves it alone.
    int kept = length;
    CCommandResult result = Transact(buffer, length, buffer, FrameBufferSize, &kept);
    if (replyLength)
        *replyLength = qBound(0, kept, FrameBufferSize);
    return result;
}

CCommandResult CDeviceDesc::ExchangeFixed(char *buffer, int length, int dataChars)
{
    int kept = 0;
    CCommandResult result = Exchange(buffer, length, &kept);
    // Three characters before the data and five after it: a status reply with 4 digits must be 12
    // long. Anything else becomes a bad frame, though the transport accepted it.
    if (!failed(result) && kept != 3 + dataChars + 5)
        return ShortReply(result);
    return result;
}

CCommandResult CDeviceDesc::Simple(const char *format, ...)
{
    char buffer[FrameBufferSize];
    va_list args;
    va_start(args, format);
    const int length = FormatFrameV(buffer, char(m_unit), format, args);
    va_end(args);
    return Exchange(buffer, length);
}

// Replaces just the code, so both wire texts stay available for the error message.
CCommandResult CDeviceDesc::ShortReply(CCommandResult result) const
{
    result.nCode = TransportCode(TransportBadFrame, char(m_unit));
    return result;
}

CCommandResult CDeviceDesc::ReadVersion(QByteArray *text, bool keep)
{
    char buffer[FrameBufferSize];
    int length = 0;
    CCommandResult result = Exchange(buffer, FormatCommand(buffer, "A"), &length);
    if (failed(result))
        return result;
    // The text runs from byte 3 to the first CRC digit (or an earlier NUL).
    const int end = qMax(3, length - 5);
    // For "1.2.3" the reply is 13 long and the text ends before byte 8, giving 5 characters. The
    // lower bound of 3 keeps the size from going negative on a short reply.
    QByteArray version(buffer + 3, end - 3);
    version.truncate(version.indexOf('\0') < 0 ? version.size() : version.indexOf('\0'));
    if (version.isEmpty()) {
        result.nCode = int(0x80000000u | quint32(TransportBadFrame));
        return result;
    }
    if (text)
        *text = version;
    if (keep) {
        m_version = version;
        unsigned n[3];
        const int parsed = std::sscanf(version.constData(), "%u.%u.%u", &n[0], &n[1], &n[2]);
        // Copies just the numbers that were parsed: "2.5" sets the first two and leaves the third
        // as it was.
        for (int i = 0; i < parsed; ++i)
            m_versionNumbers[i] = n[i];
    }
    return result;
}

// The status value replaces the reply length in nCode, so 0 means ready. A simulated unit returns
// before decoding, with the 0 its exchange already gave.
CCommandResult CDeviceDesc::ReadStatus()
{
    char buffer[FrameBufferSize];
    CCommandResult result = ExchangeFixed(buffer, FormatCommand(buffer, "B"), 4);
    if (failed(result) || m_simulated)
        return result;
    buffer[7] = '\0';
    const int status = HexDecode(buffer + 3, 4);
    result.nCode = status;
    // An error status lacks the unit letter: 0x8107 from unit 'B' becomes 0x428107, the form the
    // error table lists.
    if (status & 0x8000)
        result.nCode = (status & 0xFFFF) | (quint8(m_unit) << 16);
    return result;
}

// The memory frames are assembled by hand: address 4 digits, count 2 digits, data bytes
// 2 digits each.
int CDeviceDesc::MemoryFrame(char *buffer, char command, int address, int count,
                             const quint8 *data) const
{
    // A read of 16 bytes at 0x0120 gives the digits "0120" and "10" after the command, 14
    // characters in all. A null data pointer leaves the data part out, as reads need.
    char *p = buffer;
    *p++ = FrameStart;
    *p++ = char(m_unit);
    *p++ = command;
    const quint16 at = quint16(address);
    p += HexEncode(p, &at, 4);
    const quint8 n = quint8(count);
    p += HexEncode(p, &n, 2);
    for (int i = 0; data && i < count; ++i)
        p += HexEncode(p, data + i, 2);
    // Covers everything from the start character up to p and writes its four digits there.
    Crc16Ccitt(buffer, int(p - buffer), p);
    p += 4;
    *p++ = FrameEnd;
    *p = '\0';
    return int(p - buffer);
}

CCommandResult CDeviceDesc::WriteMemory(const quint8 *data, int count, int address)
{
    // More than a chunk would not fit the frame buffer.
    if (count < 0 || count > ChunkSize)
        return CCommandResult(TransportCode(TransportWriteFailed, char(m_unit)));
    char buffer[FrameBufferSize];
    return Exchange(buffer, MemoryFrame(buffer, 'C', address, count, data));
}

// data must have room for count bytes; it is not touched unless the whole reply has passed the
// checks.
CCommandResult CDeviceDesc::ReadMemory(quint8 *data, int count, int address)
{
    if (count < 0 || count > ChunkSize)
        return CCommandResult(TransportCode(TransportWriteFailed, char(m_unit)));
    char buffer[FrameBufferSize];
    // Exactly the bytes asked for: fewer would put CRC digits into the block, more are
    // another read's reply.
    CCommandResult result = ExchangeFixed(buffer, MemoryFrame(buffer, 'D', address, count, nullptr), 2 * count);
    if (failed(result))
        return result;
    for (int i = 0; i < count; ++i)
        data[i] = quint8(HexDecode(buffer + 3 + 2 * i, 2));
    return result;
}

CCommandResult CDeviceDesc::Reset()
{
    return Simple("E");
}

CCommandResult CDeviceDesc::Stop()
{
    return Simple("F");
}

CCommandResult CDeviceDesc::WaitReady(int sleepTime)
{
    // A nonzero start forces the first status request.
    CCommandResult result(1);
    int transportFailures = 0;
    while (result.nCode != 0) {
        result = ReadStatus();
        if (quint32(result.nCode) & 0x80000000u) {
            // Counts failures in a row: any good reply sets the counter back, so scattered losses
            // do not end the wait.
            if (++transportFailures >= WaitTransportFailures)
                return result;
            continue;
        }
        // An error reported by the unit ends the wait at once, since asking again is meant for a
        // busy unit or a lost reply.
        if (result.nCode & 0x8000)
            return result;
        transportFailures = 0;
        if (result.nCode == StatusBusy && sleepTime > 0)
            sleepMs(quint32(sleepTime));
    }
    return result;
}

// If ChunkSize were 16, 40 bytes would go out as 16, 16 and 8, with the unit ready again before
// the next chunk. A failure stops the transfer, and chunks already written stay in the unit.
CCommandResult CDeviceDesc::WriteBlock(const quint8 *data, int length, int address)
{
    for (int done = 0; done < length; done += ChunkSize) {
        const int n = qMin(ChunkSize, length - done);
        CCommandResult result = Repeat([&] { return WriteMemory(data + done, n, address + done); });
        if (failed(result))
            return result;
        result = WaitReady(100);
        if (result.nCode != 0)
            return result;
    }
    return CCommandResult(qMax(0, length));
}

// Needs no wait between chunks. After a failure, data holds the chunks read so far.
CCommandResult CDeviceDesc::ReadBlock(quint8 *data, int length, int address)
{
    for (int done = 0; done < length; done += ChunkSize) {
        const int n = qMin(ChunkSize, length - done);
        const CCommandResult result = Repeat([&] { return ReadMemory(data + done, n, address + done); });
        if (failed(result))
            return result;
    }
    return CCommandResult(qMax(0, length));
}

bool CDeviceDesc::SaveParams(IStream &stream, QString *error)
{
    CParamBlock *block = Params();
    // Without a block the save fails and error is left unset.
    return block && block->save(stream, error);
}

CParamBlock::LoadResult CDeviceDesc::LoadParams(IStream &stream)
{
    CParamBlock *block = Params();
    return block ? block->load(stream) : CParamBlock::LoadResult::ReadFailed;
}

void CDeviceDesc::ResetParams()
{
    if (CParamBlock *block = Params())
        block->reset();
}

bool CDeviceDesc::IsValid() const
{
    // The cast is needed because Params() is not const; the block is just read here.
    const CParamBlock *block = const_cast<CDeviceDesc *>(this)->Params();
    return block ? block->isValid() : m_noBlockValid;
}

void CDeviceDesc::SetNoBlockValid(bool valid)
{
    m_noBlockValid = valid;
}

// Returns the first success or else the last failure, with no pause between tries. A lost reply
// also counts as a failure, so the unit may carry out a command twice: pass commands that can be
// repeated, such as moves to an absolute position.
CCommandResult CDeviceDesc::Repeat(const std::function<CCommandResult()> &command, int tries)
{
    CCommandResult result;
    for (int i = 0; i < tries; ++i) {
        result = command();
        if (!failed(result))
            break;
    }
    return result;
}

CCommandResult CDeviceDesc::RepeatOrThrow(const std::function<CCommandResult()> &command, int tries)
{
    CCommandResult result = Repeat(command, tries);
    // Looks at the final result, so failures that a later try made good do not reach the caller.
    ThrowIfFailed(result);
    return result;
}
