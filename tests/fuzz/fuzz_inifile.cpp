// Arbitrary bytes as the settings file (GBK, any line breaks). Reads must not fail; a
// write must read back, change no other key, and leave every other line as stored, its
// line break too: what it adds is the entry, the section line and a blank line, each with
// the file's first break (CRLF where the file has none).
#include "platform/CIniFile.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

// The file cut after each '\n'; a last piece without one is a piece too.
QList<QByteArray> Pieces(const QByteArray &bytes)
{
    QList<QByteArray> pieces;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        pieces.append(bytes.mid(from, end - from));
        from = end;
    }
    return pieces;
}

QByteArray BreakOf(const QByteArray &piece)
{
    if (piece.endsWith("\r\n"))
        return "\r\n";
    if (piece.endsWith('\n'))
        return "\n";
    return piece.endsWith('\r') ? "\r" : "";
}

QByteArray WithoutBreak(const QByteArray &piece)
{
    return piece.left(piece.size() - BreakOf(piece).size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // On a memory file system where there is one: the write syncs the file to its disk.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/fuzz_inifile-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/fuzz_inifile-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("Setting.INI"));
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(before) != before.size())
            std::abort();
    }

    const CIniFile ini(path);
    const QString section = QString::fromUtf8("配置");
    const QString key = QStringLiteral("Fuzz");
    const QString value = QString::fromUtf8("值1");
    struct Probe { QString section, key, value; };
    QList<Probe> probes = {{section, QStringLiteral("SystemPassword"), {}},
                           {section, QStringLiteral(" Count "), {}},
                           {QStringLiteral("SerialPorts"), QStringLiteral("COM1"), {}}};
    for (Probe &probe : probes) {
        probe.value = ini.readString(probe.section, probe.key, QStringLiteral("-"));
        ini.readInt(probe.section, probe.key, 7);
    }

    QString error;
    if (!ini.writeString(section, key, value, &error))
        std::abort();
    if (ini.readString(section, key) != value)
        std::abort();
    for (const Probe &probe : probes) {
        if (ini.readString(probe.section, probe.key, QStringLiteral("-")) != probe.value)
            std::abort();
    }

    QByteArray after;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        after = file.readAll();
    }
    const qsizetype lf = before.indexOf('\n');
    const QByteArray fileBreak = lf >= 0 && (lf == 0 || before[lf - 1] != '\r') ? "\n" : "\r\n";
    const QByteArray entry = Gbk::encode(key) + '=' + Gbk::encode(value);
    const QByteArray sectionLine = '[' + Gbk::encode(section) + ']' + fileBreak;
    const QList<QByteArray> old = Pieces(before), now = Pieces(after);

    // The key replaced in its line, which keeps its break.
    bool ok = false;
    if (now.size() == old.size()) {
        qsizetype differ = 0;
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (now[i] != old[i] && (++differ > 1 || now[i] != entry + BreakOf(old[i])))
                differ = 2;
        }
        ok = differ <= 1;
    }
    // The entry inserted before a line of the file.
    qsizetype same = 0;
    while (same < old.size() && same < now.size() && now[same] == old[same])
        ++same;
    if (!ok && now.size() == old.size() + 1 && same < old.size() && now[same] == entry + fileBreak)
        ok = now.mid(same + 1) == old.mid(same);
    // The entry, or a section with it, after the last line, which gains the file's break.
    QList<QByteArray> ended = old;
    if (!ended.isEmpty() && !ended.last().endsWith('\n'))
        ended.last() = WithoutBreak(ended.last()) + fileBreak;
    for (const QList<QByteArray> &tail : {QList<QByteArray> {entry + fileBreak},
                                          QList<QByteArray> {sectionLine, entry + fileBreak},
                                          QList<QByteArray> {fileBreak, sectionLine, entry + fileBreak}})
        ok = ok || now == ended + tail;
    if (!ok)
        std::abort();
    return 0;
}
