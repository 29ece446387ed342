/*
 * Holds what the parameter blocks have in common: framing a block with its CRC, writing and
 * reading it through a stream, and keeping the unit's serial text and version. A derived class
 * encodes its fields and passes them to a write helper; for loading it calls readMore as often as
 * needed, then checkCrc, and takes the header over with takeSerial.
 */
#include "analyser/CParamBlock.h"

#include "analyser/AnalyserFrame.h"
#include "analyser/IStream.h"
#include "analyser/LeBytes.h"
#include "calibration/ICaliBlob.h"

const char *const CParamBlock::TooLargeMessage = "要保存的数据量太大, 无法保存!";

quint16 CParamBlock::crc(const QByteArray &block, int from, int to)
{
    return Crc16Ccitt(block.constData() + from, to - from);
}

QString CParamBlock::serialNumber() const
{
    const int end = m_serial.indexOf('\0');
    // The text comes from the unit's memory: shown escaped, never raw.
    return EscapeWireBytes(m_serial.left(end < 0 ? SerialSize : end));
}

bool CParamBlock::writeBlock(IStream &stream, QByteArray block)
{
    // For a fixed part of 107 bytes without calibration, the CRC of bytes 11..106 goes to 107 and
    // 108, and the 98 bytes from offset 11 on are written.
    const int t = int(block.size());
    block.resize(t + 2);
    LeBytes::setU16(block, t, crc(block, VersionAt, t));
    stream.SetSize(quint64(t + 2));   // a unit's memory has a fixed size and ignores this
    if (stream.Seek(VersionAt, IStream::Origin::Begin, nullptr) != IStream::Status::Ok)
        return false;
    return stream.writeAll(block.constData() + VersionAt, quint32(t + 2 - VersionAt));
}

bool CParamBlock::writeWithCalibration(IStream &stream, QByteArray fixed, bool withCalibration,
                                       int max, QString *error) const
{
    const QByteArray calibration =
        withCalibration && m_calibration ? m_calibration->saveBlob() : QByteArray();
    // Tested before the size is narrowed to the single length byte, so max must not exceed 255.
    if (calibration.size() > max) {
        if (error)
            *error = QString::fromUtf8(TooLargeMessage);
        return false;
    }
    LeBytes::setU8(fixed, int(fixed.size()) - 1, quint8(calibration.size()));
    return writeBlock(stream, fixed + calibration);
}

bool CParamBlock::checkCrc(QByteArray &block, int end)
{
    const quint16 stored = LeBytes::u16(block, end);
    if (stored == crc(block, VersionAt, end))
        return true;
    if (stored != crc(block, 0, end))
        return false;
    // Saved first because the shift overwrites byte 0. The stored CRC still belongs to the old
    // byte order afterwards, so the converted block is not meant to be checked again.
    const char version = block.at(0);
    for (int i = 0; i < SerialSize; ++i)
        block[i] = block.at(i + 1);
    block[VersionAt] = version;
    return true;
}

bool CParamBlock::readMore(IStream &stream, QByteArray &block, int count)
{
    const int at = int(block.size());
    // The block has grown even if the read then fails, so the caller must discard it.
    block.resize(at + count);
    return count == 0 || stream.readAll(block.data() + at, quint32(count));
}

void CParamBlock::takeSerial(const QByteArray &block)
{
    // A parameter file carries no serial text (its first bytes are zeros): the unit's,
    // as last read, stays, so that restoring the blocks from a file loses nothing.
    if (block.left(SerialSize).count('\0') != SerialSize) {
        m_serial = block.left(SerialSize);
        // The last byte is forced to NUL, which limits the text to 10 characters.
        m_serial[SerialSize - 1] = '\0';
    }
    // Taken even when the serial text is kept.
    m_version = LeBytes::u8(block, VersionAt);
}

void CParamBlock::resetHeader()
{
    m_serial = QByteArray(SerialSize, '\0');
    m_version = 1;
}
