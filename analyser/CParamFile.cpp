/*
 * Converts the units' parameter blocks to and from one compound file held in memory. A save
 * encodes each present block into a memory stream, gathers the named streams, builds the file
 * image and hands it to SaveFileWhole. A load goes the other way: the whole file is split into a
 * name-to-bytes map, and each block then parses its own stream. Both directions walk the same list
 * from entries(), so a block's stream name is fixed in one place. One unit's failure doesn't stop
 * the others; it turns the result false and adds a message.
 */
#include "analyser/CParamFile.h"

#include "analyser/AnalyserLog.h"
#include "analyser/CMemoryStream.h"
#include "analyser/CParamBlock.h"
#include "platform/SaveFileWhole.h"

#include <QFile>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>

namespace {

struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// No null check is needed in the deleter: unique_ptr calls it only for a non-null pointer, and
// g_error_free must not get null.
struct GErrorFree
{
    void operator()(GError *e) const { g_error_free(e); }
};

// libgsf reports damaged compound files through GLib's log, straight to standard error;
// they belong in the program's log, beside our own line about the file.
void logGsf(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    // The two-argument arg() substitutes in one pass, so a "%1" or "%2" inside the library's
    // message stays as text. simplified() folds line breaks, keeping each report on one log line.
    const QString text = QStringLiteral("%1: %2").arg(QString::fromUtf8(domain), QString::fromUtf8(message).simplified());
    // The level is a bit set that can carry the fatal flag too, so it is tested by mask; a warning
    // marked fatal still counts as a warning.
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
        qCWarning(lcAnalyser).noquote() << text;
    else
        qCDebug(lcAnalyser).noquote() << text;
}

// Called at the start of both readStreams and writeStreams, so neither depends on the other having
// run first. The once flag keeps concurrent first calls from initialising twice.
void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // The fatal and recursion flags are named explicitly because GLib would otherwise pass
        // messages carrying them to another handler.
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char *domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, levels, logGsf, nullptr);
    });
}

// Streams beyond this are no block of ours.
constexpr gsf_off_t MaxStreamSize = 64 * 1024;

// Pairs a stream name with a borrowed block pointer; the names are string literals, so copies of
// an entry stay valid.
struct Entry
{
    const char *stream;
    CParamBlock *block;
};

// Absent units get no entry, so callers can use every block pointer unchecked. The names must
// match those in existing files, or a load finds no stream and resets the unit.
QList<Entry> entries(const CParamFile::Blocks &b)
{
    QList<Entry> list;
    if (b.test)
        list.append({"Test", b.test});
    if (b.motor)
        list.append({"Motor", b.motor});
    if (b.pump)
        list.append({"Pump", b.pump});
    return list;
}

} // namespace

const char *const CParamFile::FileName = "Cmd485.setting";

QString CParamFile::defaultPath(const QString &saveFolder)
{
    return saveFolder + QLatin1String(FileName);
}

// Adds to the map without clearing it. On a failed stream read, the streams gathered before it
// stay in the map, so a caller that needs all or nothing must look at the result.
bool CParamFile::readStreams(const QByteArray &file, QMap<QString, QByteArray> *streams,
                             QString *error)
{
    initGsf();
    // FALSE leaves the buffer with the caller: the input reads straight from the byte array, which
    // outlives it here.
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()),
                                              file.size(), FALSE));
    GError *rawError = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &rawError));
    std::unique_ptr<GError, GErrorFree> gerror(rawError);
    if (!ole) {
        if (error)
            *error = gerror ? QString::fromUtf8(gerror->message) : QString();
        return false;
    }
    const int count = gsf_infile_num_children(ole.get());
    for (int i = 0; i < count; ++i) {
        GPtr<GsfInput> child(gsf_infile_child_by_index(ole.get(), i));
        if (!child)
            continue;
        const char *name = gsf_infile_name_by_index(ole.get(), i);
        const gsf_off_t size = gsf_input_size(child.get());
        // The child count is negative for a plain stream and 0 or more for a storage, so even an
        // empty storage is recognised and skipped.
        const bool storage =
            GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        if (!name || size < 0 || size > MaxStreamSize || storage)
            continue;   // storages and oversized streams are none of ours
        QByteArray bytes(qsizetype(size), '\0');
        // An empty stream skips the read and is still entered in the map. It counts as present,
        // and it is then up to the block's load to find it too short.
        if (size > 0
            && !gsf_input_read(child.get(), size, reinterpret_cast<guint8 *>(bytes.data()))) {
            if (error)
                *error = QStringLiteral("stream %1 cannot be read").arg(QString::fromUtf8(name));
            return false;
        }
        streams->insert(QString::fromUtf8(name), bytes);
    }
    return true;
}

// Builds the image in memory, so nothing on disk is touched until the complete file exists.
QByteArray CParamFile::writeStreams(const QList<QPair<QString, QByteArray>> &streams)
{
    initGsf();
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    GPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
    for (const auto &[name, bytes] : streams) {
        GPtr<GsfOutput> child(gsf_outfile_new_child(ole.get(), name.toUtf8().constData(), FALSE));
        gsf_output_write(child.get(), bytes.size(), reinterpret_cast<const guint8 *>(bytes.constData()));
        // Each child is closed before the container, whose own close completes the file's
        // structure.
        gsf_output_close(child.get());
    }
    gsf_output_close(GSF_OUTPUT(ole.get()));   // closes the sink too
    // The bytes belong to the sink, which is released on return, so the result has to be a copy.
    const auto *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(gsf_output_size(sink.get())));
}

bool CParamFile::save(const QString &path, const Blocks &blocks, QStringList *messages)
{
    // What the file holds now stands in for a block that cannot be saved.
    QMap<QString, QByteArray> previous;
    // The old content must be read before SaveFileWhole replaces it. A missing, oversized or
    // damaged old file isn't an error here: it merely leaves fewer streams, or none, to fall back
    // on.
    QFile old(path);
    if (old.size() <= MaxFileSize && old.open(QIODevice::ReadOnly))
        readStreams(old.readAll(), &previous);

    bool ok = true;
    QList<QPair<QString, QByteArray>> streams;
    for (const Entry &e : entries(blocks)) {
        CMemoryStream stream;
        QString error;
        const QString name = QString::fromLatin1(e.stream);
        if (e.block->save(stream, &error)) {
            streams.append({name, stream.data()});
            continue;
        }
        // The file is still written with the remaining blocks, so false can mean a partly updated
        // file. Without an older stream, the failed block is simply absent from the new file.
        ok = false;
        NoteWarning(messages, e.block->unitName() + QLatin1String(": ") + error);
        if (previous.contains(name))
            streams.append({name, previous.value(name)});
    }

    if (!SaveFileWhole(path, writeStreams(streams))) {
        NoteWarning(messages, QStringLiteral("保存参数文件失败: %1").arg(path));
        return false;
    }
    return ok;
}

bool CParamFile::load(const QString &path, const Blocks &blocks, QStringList *messages)
{
    const QList<Entry> units = entries(blocks);
    const auto resetAll = [&] {
        for (const Entry &e : units)
            e.block->reset();
    };

    QFile file(path);
    // A missing file returns false without a message, whereas an unreadable one is reported to the
    // caller and logged.
    if (!file.exists()) {
        resetAll();
        return false;
    }
    QMap<QString, QByteArray> streams;
    QString error;
    // The size is checked first, so a file above 1 MiB (1048576 bytes) is turned away before any
    // of it is read into memory.
    if (file.size() > MaxFileSize || !file.open(QIODevice::ReadOnly)
        || !readStreams(file.readAll(), &streams, &error)) {
        NoteWarning(messages, QStringLiteral("参数文件已损坏, 无法读取: %1").arg(path));
        qCWarning(lcAnalyser) << error;
        resetAll();
        return false;
    }

    bool ok = true;
    for (const Entry &e : units) {
        const auto found = streams.constFind(QString::fromLatin1(e.stream));
        // Starting from ReadFailed lets a missing stream take the same path as one that is too
        // short: defaults, and a message that reading failed.
        CParamBlock::LoadResult result = CParamBlock::LoadResult::ReadFailed;
        if (found != streams.constEnd()) {
            CMemoryStream stream(found.value());
            result = e.block->load(stream);
        }
        if (result == CParamBlock::LoadResult::Loaded)
            continue;
        ok = false;
        // A damaged block never drives the analyser: the unit falls back to its defaults.
        e.block->reset();
        NoteWarning(messages, result == CParamBlock::LoadResult::Rejected
                           ? e.block->unitName() + QStringLiteral("中参数无效.")
                           : QStringLiteral("读取%1参数失败.").arg(e.block->unitName()));
    }
    return ok;
}
