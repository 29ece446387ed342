#pragma once

#include <QByteArray>
#include <QString>

class ICaliBlob;
class IStream;

// The working copy of one unit's parameter block. A block lies in unit memory from
// address 0 and in a stream from offset 0: bytes 0..10 the unit's serial-number text
// (only ever read), byte 11 the version, then the parameters, for the test and motor
// blocks the calibration, and a CRC-16/CCITT-FALSE of bytes 11.. stored little-endian.
class CParamBlock
{
public:
    enum class LoadResult {
        Loaded,       // the block passed its CRC and is now the working copy
        Rejected,     // the block failed its CRC (or is inconsistent); the copy is kept
        ReadFailed,   // the stream could not deliver the block, or its version is unknown
    };

    virtual ~CParamBlock() = default;

    // Writes the block from byte 11 on. False when nothing was written (a read-back then
    // finds the unit's old bytes); *error then tells the operator why.
    virtual bool save(IStream &stream, QString *error = nullptr) = 0;
    virtual LoadResult load(IStream &stream) = 0;
    // Factory defaults, version 1.
    virtual void reset() = 0;
    // The unit's name as the operator knows it ("测试组件", "控制组件", "泵组件").
    virtual QString unitName() const = 0;

    // Whether the last block loaded passed its CRC check.
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }
    // The serial-number text of the unit, as the last good block carried it (escaped).
    QString serialNumber() const;
    quint8 version() const { return m_version; }

    void setCalibration(ICaliBlob *calibration) { m_calibration = calibration; }
    ICaliBlob *calibration() const { return m_calibration; }

    static constexpr int SerialSize = 11;
    static constexpr int VersionAt = 11;
    static const char *const TooLargeMessage;

    // CRC of bytes from..to-1 of a block.
    static quint16 crc(const QByteArray &block, int from, int to);

protected:
    // Appends the CRC of bytes 11..t-1 to a block of t bytes and writes bytes 11.. into
    // the stream (sized to the block first, so a file stream starts with zeros).
    static bool writeBlock(IStream &stream, QByteArray block);
    // Writes a fixed part whose last byte is the calibration length, followed by the
    // calibration (none when withCalibration is false). A calibration above max bytes is
    // refused: nothing is written and *error gets the message.
    bool writeWithCalibration(IStream &stream, QByteArray fixed, bool withCalibration, int max,
                              QString *error) const;
    // Checks the CRC stored after `end` bytes; a block in the older layout (version in
    // byte 0, serial text in 1..11, CRC over all bytes) is converted in place.
    static bool checkCrc(QByteArray &block, int end);
    // Reads count more bytes onto the end of block.
    static bool readMore(IStream &stream, QByteArray &block, int count);

    void takeSerial(const QByteArray &block);
    void resetHeader();

    QByteArray m_serial = QByteArray(SerialSize, '\0');
    quint8 m_version = 1;
    bool m_valid = false;
    ICaliBlob *m_calibration = nullptr;
};
