/*
 * Converts text between QString and GBK bytes through iconv's CP936 table, with UTF-8 as the step
 * in between. Two converters per thread, one for each direction, are opened at first use and do
 * the work for the four functions in Gbk. The decode and encode functions put a substitute for
 * what cannot be converted and report it through ok, while the strict ones return false and
 * describe the first failure. A converter that cannot be opened raises std::runtime_error from any
 * of them.
 */
#include "platform/Gbk.h"

#include <QList>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <stdexcept>

namespace {

// One converter per direction and thread; iconv_t is not safe to share between threads.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from))
    {
        // Throwing here means the destructor does not run, so iconv_close never gets the invalid
        // handle.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between GBK and UTF-8");
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts as much as possible; stops at the first invalid or incomplete sequence.
    // Returns the number of input bytes consumed.
    size_t run(const char *in, size_t inLength, QByteArray &out)
    {
        // Puts the converter back in its initial state, so that a run which stopped at bad input
        // leaves nothing behind for the next.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        size_t left = inLength;
        char buffer[1024];
        while (left > 0) {
            char *dst = buffer;
            size_t room = sizeof buffer;
            size_t r = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buffer, dst - buffer);
            // E2BIG only means the buffer is full: its bytes are already in out, and the next pass
            // goes on from src. Other errors leave src at the offending sequence, which makes the
            // returned count its offset.
            if (r == static_cast<size_t>(-1) && errno != E2BIG)
                break;
        }
        return inLength - left;
    }

private:
    iconv_t m_cd;
};

Converter &toUtf8()
{
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

Converter &fromUtf8()
{
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

} // namespace

namespace Gbk {

QString decode(const char *bytes, qsizetype length, bool *ok)
{
    QByteArray utf8;
    // A two-byte GBK character usually becomes three bytes in UTF-8.
    utf8.reserve(length * 3 / 2);
    bool clean = true;
    size_t pos = 0;
    const size_t n = static_cast<size_t>(length);
    while (pos < n) {
        pos += toUtf8().run(bytes + pos, n - pos, utf8);
        if (pos < n) {
            utf8.append("\xEF\xBF\xBD");   // U+FFFD for the bad byte, then go on
            // Only one byte is skipped, so decoding can pick up again right behind it. For 41 D6,
            // the run consumes 1 byte, the lone lead byte D6 becomes U+FFFD, and the result has
            // two characters.
            ++pos;
            clean = false;
        }
    }
    if (ok)
        *ok = clean;
    return QString::fromUtf8(utf8);
}

QString decode(const QByteArray &bytes, bool *ok)
{
    return decode(bytes.constData(), bytes.size(), ok);
}

QByteArray encode(const QString &text, bool *ok)
{
    QByteArray out;
    bool clean = true;
    // Convert character by character only after a failure, to keep the common path fast.
    const QByteArray utf8 = text.toUtf8();
    size_t done = fromUtf8().run(utf8.constData(), utf8.size(), out);
    if (done < static_cast<size_t>(utf8.size())) {
        clean = false;
        // The partial output is dropped because the loop starts again from the first character.
        out.clear();
        // Going by code points rather than UTF-16 units gives a surrogate pair one '?' instead of
        // two.
        for (uint cp : text.toUcs4()) {
            const QByteArray one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1).toUtf8();
            QByteArray piece;
            if (fromUtf8().run(one.constData(), one.size(), piece) == static_cast<size_t>(one.size()))
                out.append(piece);
            else
                out.append('?');
        }
    }
    if (ok)
        *ok = clean;
    return out;
}

bool decodeStrict(const QByteArray &bytes, QString *out, QString *error)
{
    QByteArray utf8;
    // The count consumed doubles as the zero-based offset in the message; out is left untouched on
    // failure.
    size_t done = toUtf8().run(bytes.constData(), bytes.size(), utf8);
    if (done < static_cast<size_t>(bytes.size())) {
        if (error)
            *error = QStringLiteral("Invalid GBK byte 0x%1 at offset %2")
                         .arg(static_cast<uchar>(bytes.at(done)), 2, 16, QLatin1Char('0'))
                         .arg(done);
        return false;
    }
    if (out)
        *out = QString::fromUtf8(utf8);
    return true;
}

bool encodeStrict(const QString &text, QByteArray *out, QString *error)
{
    bool ok = true;
    QByteArray bytes = encode(text, &ok);
    if (!ok) {
        if (error) {
            // encode only tells that something failed, so each character is tried alone to find
            // the first culprit.
            for (uint cp : text.toUcs4()) {
                bool one = true;
                encode(QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1), &one);
                if (!one) {
                    *error = QStringLiteral("Character U+%1 cannot be written in GBK")
                                 .arg(cp, 4, 16, QLatin1Char('0'));
                    break;
                }
            }
        }
        return false;
    }
    if (out)
        *out = bytes;
    return true;
}

} // namespace Gbk
