// Arbitrary bytes opened as an existing workbook, a sheet added, a sheet renamed and a
// cell set, the result opened again.
#include "plugins/kobrin/Workbook.h"

#include <QByteArray>
#include <cstdlib>

// Keeps a list of the sheet names the edits should give and compares it with what the rebuilt book
// reports; input that does not open, or a book that cannot be built, ends the run without failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Workbook book;
    if (!book.open(bytes))
        return 0;
    QStringList expected = book.sheetNames();
    for (const QString &name : expected)
        if (book.findSheet(name) < 0)
            std::abort();
    QString name = QStringLiteral("Backup");
    for (int n = 1; book.findSheet(name) >= 0; ++n)
        name = QStringLiteral("Backup(%1)").arg(n);
    if (!book.addSheet(name))
        std::abort();
    expected.prepend(name);
    // The added sheet goes to the front, so index 1 is the former first sheet. A refused rename
    // leaves the expected names alone.
    if (expected.size() > 1 && book.renameSheet(1, QStringLiteral("Renamed_x0041_&<\"")))
        expected[1] = QStringLiteral("Renamed_x0041_&<\"");
    // Mixes a control character, text shaped like an escape, markup characters and half a
    // surrogate pair.
    if (!book.setCell(0, 2, 3, QStringLiteral("a\x01_x0041_<&>") + QChar(0xD800)))
        std::abort();
    const std::optional<QByteArray> out = book.build();
    if (!out)
        return 0;
    Workbook again;
    if (!again.open(*out) || again.sheetNames() != expected)
        std::abort();
    return 0;
}
