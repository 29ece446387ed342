#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class CParamBlock;

// The unit parameter file "Cmd485.setting": an OLE compound file with one stream per unit
// block, "Test", "Motor" and "Pump", each holding the block as a save writes it (bytes
// 0..10 zero). Files of existing installations load; a save replaces the file atomically.
class CParamFile
{
public:
    // The blocks of the units the model has; absent units are null.
    struct Blocks
    {
        CParamBlock *test = nullptr;
        CParamBlock *motor = nullptr;
        CParamBlock *pump = nullptr;
    };

    static const char *const FileName;   // "Cmd485.setting"
    // The file in the save folder (which ends in "/").
    static QString defaultPath(const QString &saveFolder);

    // Saves every present block. A block that cannot be saved (calibration too large)
    // keeps the stream the old file had; the result is then false and *messages say why.
    static bool save(const QString &path, const Blocks &blocks, QStringList *messages = nullptr);
    // Loads every present block; a unit whose stream is missing, unreadable or fails its
    // CRC gets its defaults and the result is false. A missing or damaged file resets all.
    static bool load(const QString &path, const Blocks &blocks, QStringList *messages = nullptr);

    // The compound file's streams, by name (for tests and the save's fallback); false
    // when the bytes are no compound file.
    static bool readStreams(const QByteArray &file, QMap<QString, QByteArray> *streams,
                            QString *error = nullptr);
    static QByteArray writeStreams(const QList<QPair<QString, QByteArray>> &streams);

    // The largest file read: a genuine one is a few kilobytes.
    static constexpr qint64 MaxFileSize = 1 << 20;
};
