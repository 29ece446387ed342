#include "platform/NumberText.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t cLocale()
{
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
    if (static_cast<size_t>(n) >= sizeof buffer) {
        QByteArray big(n + 1, '\0');
        std::snprintf(big.data(), big.size(), fmt, value);
        return QString::fromLatin1(big.constData(), n);
    }
    return QString::fromLatin1(buffer, n);
}

} // namespace

namespace NumberText {

QString format(const char *printfFormat, double value) { return formatValue(printfFormat, value); }
QString format(const char *printfFormat, int value) { return formatValue(printfFormat, value); }

double parsePrefix(const QString &text, int *end)
{
    const QByteArray latin = text.toLatin1();
    char *stop = nullptr;
    double v = strtod_l(latin.constData(), &stop, cLocale());
    if (end)
        *end = static_cast<int>(stop - latin.constData());
    return v;
}

double toDouble(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    int used = 0;
    double v = t.isEmpty() ? 0.0 : parsePrefix(t, &used);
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
