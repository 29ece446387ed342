#include "platform/NumberText.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t cLocale()
{
    // Made once, even when several threads arrive together, and never freed, since a later call
    // may need it.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Switches the calling thread to the C locale for its lifetime.
class CLocaleScope
{
public:
    CLocaleScope() : m_old(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(m_old); }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    // LC_GLOBAL_LOCALE when the thread had no locale of its own; restoring that lets it follow
    // setlocale again.
    locale_t m_old;
};

template <typename T>
QString formatValue(const char *fmt, T value)
{
    CLocaleScope scope;
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, fmt, value);
    if (n < 0)
        return QString();
    // snprintf returns the length without the final zero, so n equal to the buffer size already
    // means cut text. "%.600f" of 1 gives n = 602, and the second call writes into 603 bytes.
    if (static_cast<size_t>(n) >= sizeof buffer) {
        QByteArray big(n + 1, '\0');
        std::snprintf(big.data(), big.size(), fmt, value);
        return QString::fromLatin1(big.constData(), n);
    }
    return QString::fromLatin1(buffer, n);
}

// Where the text goes on after the C locale's white space, which "%f" and "%d" skip.
qsizetype SkipBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    return i;
}

// Where the run of ASCII digits from i ends.
qsizetype SkipDigits(const QString &text, qsizetype i)
{
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    return i;
}

} // namespace

namespace NumberText {

QString format(const char *printfFormat, double value) { return formatValue(printfFormat, value); }
QString format(const char *printfFormat, int value) { return formatValue(printfFormat, value); }

double parsePrefix(const QString &text, int *end)
{
    qsizetype i = SkipBlanks(text);
    const qsizetype begin = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype whole = i;
    i = SkipDigits(text, i);
    qsizetype digits = i - whole;
    if (i < text.size() && text[i] == u'.') {
        const qsizetype fraction = i + 1;
        i = SkipDigits(text, fraction);
        // Digits on either side of the point count, so "5." and ".5" are numbers and "." alone is
        // not.
        digits += i - fraction;
    }
    if (digits == 0) {
        if (end)
            *end = 0;
        return 0.0;
    }
    // An exponent counts only with its digits ("2e" is 2).
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype e = i + 1;
        if (e < text.size() && (text[e] == u'+' || text[e] == u'-'))
            ++e;
        if (const qsizetype after = SkipDigits(text, e); after > e)
            i = after;
    }
    // The count includes the leading blanks: two blanks followed by "-1.5e3x" give 8, and the
    // result is -1500.
    if (end)
        *end = int(i);
    // Only ASCII is left: strtod reads exactly these characters.
    const QByteArray number = QStringView(text).mid(begin, i - begin).toLatin1();
    return strtod_l(number.constData(), nullptr, cLocale());
}

int leadingInt(const QString &text, bool *ok)
{
    qsizetype i = SkipBlanks(text);
    const qsizetype begin = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype digits = i;
    i = SkipDigits(text, i);
    bool good = i > digits;
    // toInt clears good when the digits do not fit, so "99999999999" ends as 0 with ok false.
    const int value = good ? QStringView(text).mid(begin, i - begin).toInt(&good, 10) : 0;
    if (ok)
        *ok = good;
    return good ? value : 0;
}

double toDouble(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    int used = 0;
    double v = t.isEmpty() ? 0.0 : parsePrefix(t, &used);
    // "1.5 kg" uses 3 of its 6 characters and is therefore refused.
    bool good = !t.isEmpty() && used == t.size();
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

int toInt(const QString &text, bool *ok)
{
    bool good = false;
    int v = text.trimmed().toInt(&good, 10);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

} // namespace NumberText
