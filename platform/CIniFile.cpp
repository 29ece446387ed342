#include "platform/CIniFile.h"

#include "platform/Gbk.h"
#include "platform/SaveFileWhole.h"

#include <QFile>
#include <QList>

namespace {

// One line of the file as it is on disk, and what it means.
struct Line
{
    enum Kind { other, section, entry } kind = other;
    QByteArray raw;   // without the line break
    QByteArray lineBreak;   // as stored: "\r\n", "\n", or none after the last line
    QString name;     // section or key name, trimmed
    QString value;    // entry value, trimmed, as written
};

QList<Line> parse(const QByteArray &bytes)
{
    QList<Line> lines;
    const QList<QByteArray> pieces = bytes.split('\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QByteArray raw = pieces[i];
        Line line;
        if (i + 1 < pieces.size())
            line.lineBreak = "\n";
        if (raw.endsWith('\r')) {
            raw.chop(1);
            line.lineBreak.prepend('\r');
        }
        line.raw = raw;
        const QString text = Gbk::decode(raw).trimmed();
        if (text.startsWith(QLatin1Char('['))) {
            const qsizetype close = text.indexOf(QLatin1Char(']'));
            line.kind = Line::section;
            line.name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
        } else if (!text.startsWith(QLatin1Char(';')) && text.contains(QLatin1Char('='))) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            line.kind = Line::entry;
            line.name = text.left(eq).trimmed();
            line.value = text.mid(eq + 1).trimmed();
        }
        lines.append(line);
    }
    // The break after the last line is not a line of its own, nor is an empty file a line.
    if (!lines.isEmpty() && lines.last().raw.isEmpty() && lines.last().lineBreak.isEmpty())
        lines.removeLast();
    return lines;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The index of the section line, or -1.
qsizetype findSection(const QList<Line> &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::section && sameName(lines[i].name, section))
            return i;
    }
    return -1;
}

// The index of the key's line inside the section that starts at sectionLine, or -1.
qsizetype findKey(const QList<Line> &lines, qsizetype sectionLine, const QString &key)
{
    for (qsizetype i = sectionLine + 1; i < lines.size() && lines[i].kind != Line::section; ++i) {
        if (lines[i].kind == Line::entry && sameName(lines[i].name, key))
            return i;
    }
    return -1;
}

bool readLines(const QString &path, QList<Line> *lines, QByteArray *lineBreak)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    *lines = parse(bytes);
    if (lineBreak) {
        // Lines added take the file's first break; a file without one gets Windows' break.
        const qsizetype lf = bytes.indexOf('\n');
        *lineBreak = lf >= 0 && (lf == 0 || bytes[lf - 1] != '\r') ? QByteArray("\n") : QByteArray("\r\n");
    }
    return true;
}

bool breaksLines(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

CIniFile::CIniFile(const QString &path) : m_path(path)
{
}

QString CIniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QList<Line> lines;
    if (!readLines(m_path, &lines, nullptr))
        return defaultValue;
    const qsizetype s = findSection(lines, section);
    const qsizetype k = s < 0 ? -1 : findKey(lines, s, key);
    if (k < 0)
        return defaultValue;
    QString value = lines[k].value;
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

int CIniFile::readInt(const QString &section, const QString &key, int defaultValue) const
{
    const QString value = readString(section, key);
    if (value.isEmpty())
        return defaultValue;
    qsizetype i = 0;
    bool negative = false;
    if (value[i] == QLatin1Char('-') || value[i] == QLatin1Char('+'))
        negative = value[i++] == QLatin1Char('-');
    // Wraps on overflow like the 32-bit original.
    quint32 result = 0;
    for (; i < value.size() && value[i] >= QLatin1Char('0') && value[i] <= QLatin1Char('9'); ++i)
        result = result * 10 + quint32(value[i].unicode() - '0');
    return int(negative ? 0u - result : result);
}

bool CIniFile::writeString(const QString &section, const QString &key, const QString &value,
                           QString *error) const
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || breaksLines(section) || breaksLines(key)
        || breaksLines(value) || section.contains(QLatin1Char(']')) || key.contains(QLatin1Char('=')))
        return fail(QStringLiteral("配置文件 %1 中不能写入这样的名称或值").arg(m_path));

    QList<Line> lines;
    QByteArray lineBreak("\r\n");
    if (QFile::exists(m_path) && !readLines(m_path, &lines, &lineBreak))
        return fail(QStringLiteral("不能读配置文件 %1").arg(m_path));

    const QByteArray entry = Gbk::encode(key.trimmed()) + '=' + Gbk::encode(value);
    // Every line keeps its own break; an added line takes the file's, and so does the line
    // before it where that was the last line of the file, without a break.
    const auto insert = [&lines, &lineBreak](qsizetype at, Line::Kind kind, const QByteArray &raw) {
        if (at > 0 && !lines[at - 1].lineBreak.endsWith('\n'))
            lines[at - 1].lineBreak = lineBreak;
        lines.insert(at, Line {kind, raw, lineBreak, {}, {}});
    };
    const qsizetype s = findSection(lines, section);
    if (s < 0) {
        if (!lines.isEmpty() && !lines.last().raw.trimmed().isEmpty())
            insert(lines.size(), Line::other, {});
        insert(lines.size(), Line::section, '[' + Gbk::encode(section.trimmed()) + ']');
        insert(lines.size(), Line::entry, entry);
    } else if (const qsizetype k = findKey(lines, s, key); k >= 0) {
        lines[k].raw = entry;
    } else {
        // After the section's last entry, before the blank lines that part it from the next.
        qsizetype at = s + 1;
        for (qsizetype i = s + 1; i < lines.size() && lines[i].kind != Line::section; ++i) {
            if (!lines[i].raw.trimmed().isEmpty())
                at = i + 1;
        }
        insert(at, Line::entry, entry);
    }

    QByteArray bytes;
    for (const Line &line : lines)
        bytes += line.raw + line.lineBreak;
    QString why;
    if (!SaveFileWhole(m_path, bytes, &why))
        return fail(QStringLiteral("不能写配置文件 %1: %2").arg(m_path, why));
    return true;
}
