/*
 * Stores the three parameter blocks as the streams "Test", "Motor" and "Pump" of one compound file
 * and reads them back. Files are exchanged with two outside readers and writers, then damaged as a
 * whole or one stream at a time to see which blocks fall back to defaults. Save and load both
 * report failure through their return value and a list of messages, and may still have handled the
 * other blocks. The tests write to the same settings path under the test root, so each builds the
 * file it needs first.
 */
#include "FakeCalibration.h"
#include "support/TestEnv.h"

#include "analyser/CMemoryStream.h"
#include "analyser/CMotorParams.h"
#include "analyser/CParamFile.h"
#include "analyser/CPumpParams.h"
#include "analyser/CTestParams.h"
#include "analyser/LeBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One full set of blocks, with a 30-byte calibration attached to the test block. That block refers
// to the `cali` beside it, so a set should be used in place, not copied, and must outlive the
// pointers from blocks().
struct Units
{
    FakeCalibration cali{patternBytes(30)};
    CTestParams test;
    CMotorParams motor;
    CPumpParams pump;

    Units() { test.setCalibration(&cali); }
    CParamFile::Blocks blocks() { return {&test, &motor, &pump}; }
};

// A file that can't be opened gives the same empty result as an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function, so the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// EXPECT is used because ASSERT works only in functions that return nothing.
QMap<QString, QByteArray> streamsOf(const QString &path)
{
    QMap<QString, QByteArray> streams;
    EXPECT_TRUE(CParamFile::readStreams(readFile(path), &streams));
    return streams;
}

QString settingsPath()
{
    return CParamFile::defaultPath(TestEnv::root());
}

} // namespace

TEST(ParamFile, SavedAndLoadedWithTheBlockSizes)
{
    Units saved;
    saved.test.setTemperature = 360;
    saved.motor.washY = -4321;
    saved.pump.mixCount = 5;
    const QString path = settingsPath();
    EXPECT_TRUE(path.endsWith(QLatin1String("/Cmd485.setting")));
    ASSERT_TRUE(CParamFile::save(path, saved.blocks()));

    const auto streams = streamsOf(path);
    // The map sorts its keys, so this is alphabetical order, not the order of the streams in the
    // file.
    EXPECT_EQ(streams.keys(), (QStringList{"Motor", "Pump", "Test"}));
    // 33 fixed bytes, 30 of calibration and 2 of CRC.
    EXPECT_EQ(streams.value("Test").size(), 65);
    EXPECT_EQ(streams.value("Motor").size(), 109);
    EXPECT_EQ(streams.value("Pump").size(), 92);
    for (const QByteArray &s : streams)
        EXPECT_EQ(s.left(11), QByteArray(11, '\0'));

    Units loaded;
    // Both sets start with the same calibration, so it is emptied here; otherwise the comparison
    // below would hold even if nothing had been loaded.
    loaded.cali.blob.clear();
    ASSERT_TRUE(CParamFile::load(path, loaded.blocks()));
    EXPECT_EQ(loaded.test.setTemperature, 360);
    EXPECT_EQ(loaded.motor.washY, -4321);
    EXPECT_EQ(loaded.pump.mixCount, 5);
    EXPECT_EQ(loaded.cali.blob, saved.cali.blob);
    EXPECT_TRUE(loaded.test.isValid() && loaded.motor.isValid() && loaded.pump.isValid());
}

// A file written by another compound-file writer loads.
TEST(ParamFile, ReadsAFileMadeByGsf)
{
    // Each block is saved to a plain file named like its stream, and the gsf tool packs these into
    // a compound file. The tool must be installed, or the wait below fails.
    Units source;
    source.motor.stepsPerRevolution = 32000;
    const QDir dir(TestEnv::root());
    ASSERT_TRUE(dir.mkpath("parts"));
    const QList<QPair<QString, CParamBlock *>> parts{
        {"Test", &source.test}, {"Motor", &source.motor}, {"Pump", &source.pump}};
    QStringList files;
    for (const auto &[name, block] : parts) {
        CMemoryStream stream;
        ASSERT_TRUE(block->save(stream));
        files << dir.filePath("parts/" + name);
        writeFile(files.last(), stream.data());
    }
    const QString path = settingsPath();
    QProcess gsf;
    gsf.setWorkingDirectory(dir.filePath("parts"));
    gsf.start("gsf", QStringList{"createole", path} + files);
    ASSERT_TRUE(gsf.waitForFinished(20000));
    ASSERT_EQ(gsf.exitCode(), 0) << gsf.readAllStandardError().toStdString();

    Units loaded;
    ASSERT_TRUE(CParamFile::load(path, loaded.blocks()));
    EXPECT_EQ(loaded.motor.stepsPerRevolution, 32000);
    EXPECT_EQ(loaded.cali.blob, source.cali.blob);
}

// Another reader sees our streams byte for byte.
TEST(ParamFile, OurFileReadsWithOlefile)
{
    Units saved;
    const QString path = settingsPath();
    ASSERT_TRUE(CParamFile::save(path, saved.blocks()));
    QProcess python;
    // The script prints one line per stream, its name and its content in hex. With -c, the path
    // after the script arrives as sys.argv[1].
    python.start("/usr/bin/python3",
                 {"-c", "import sys, olefile\n"
                        "o = olefile.OleFileIO(sys.argv[1])\n"
                        "for n in ('Test', 'Motor', 'Pump'):\n"
                        "    print(n, o.openstream(n).read().hex())\n",
                  path});
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const auto ours = streamsOf(path);
    const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        // Looks up our stream by the printed name, so the order of the lines doesn't matter.
        EXPECT_EQ(QByteArray::fromHex(parts.value(1)), ours.value(QString::fromLatin1(parts[0])))
            << line.constData();
    }
}

TEST(ParamFile, DamagedOrMissingFileResetsEveryBlock)
{
    const QString path = settingsPath();
    Units good;
    ASSERT_TRUE(CParamFile::save(path, good.blocks()));
    const QByteArray whole = readFile(path);

    // Three kinds of damage: plain text, a real file cut off 88 bytes after its 512-byte header,
    // and a block of 0xFF without a valid signature.
    const QList<QByteArray> damaged{QByteArray("not a compound file at all"), whole.left(600),
                                    QByteArray(4096, '\xFF')};
    for (const QByteArray &bytes : damaged) {
        writeFile(path, bytes);
        Units units;
        // Differs from the default 3, so the check below proves a reset and not merely an
        // untouched block.
        units.pump.mixCount = 7;
        QStringList messages;
        EXPECT_FALSE(CParamFile::load(path, units.blocks(), &messages));
        EXPECT_FALSE(messages.isEmpty());
        EXPECT_EQ(units.pump.mixCount, 3);
    }

    // A missing file is treated like a damaged one: load fails and mixZ goes from 1 to its default
    // 3200.
    Units none;
    none.motor.mixZ = 1;
    EXPECT_FALSE(CParamFile::load(TestEnv::root() + "absent.setting", none.blocks()));
    EXPECT_EQ(none.motor.mixZ, 3200);
}

// Each stream stands or falls alone. The load returns false as soon as one block fails, but the
// others keep what they read, and the message names the failed one.
TEST(ParamFile, MissingOrCorruptStreamResetsOnlyThatUnit)
{
    Units source;
    source.test.setTemperature = 361;
    source.motor.mixZ = 11;
    source.pump.mixCount = 9;
    const QString path = settingsPath();
    ASSERT_TRUE(CParamFile::save(path, source.blocks()));
    auto streams = streamsOf(path);

    // Without "Pump": test and motor load, pump gets its defaults.
    writeFile(path, CParamFile::writeStreams({{"Test", streams["Test"]}, {"Motor", streams["Motor"]}}));
    Units units;
    units.pump.mixCount = 8;
    QStringList messages;
    EXPECT_FALSE(CParamFile::load(path, units.blocks(), &messages));
    EXPECT_EQ(units.test.setTemperature, 361);
    EXPECT_EQ(units.motor.mixZ, 11);
    EXPECT_EQ(units.pump.mixCount, 3);
    EXPECT_EQ(messages, QStringList{QStringLiteral("读取泵组件参数失败.")});

    // A motor stream with a bad CRC is refused and named.
    QByteArray motor = streams["Motor"];
    // Flips one bit inside the range of the CRC. The block by itself would keep its old values,
    // here mixZ 11 from the first load; the file loader goes further and resets it to 3200.
    motor[60] = char(motor[60] ^ 0x40);
    writeFile(path, CParamFile::writeStreams({{"Test", streams["Test"]}, {"Motor", motor},
                                              {"Pump", streams["Pump"]}}));
    // Cleared so that the exact comparison below sees only the messages of the second load.
    messages.clear();
    EXPECT_FALSE(CParamFile::load(path, units.blocks(), &messages));
    EXPECT_EQ(units.motor.mixZ, 3200);
    EXPECT_FALSE(units.motor.isValid());
    EXPECT_EQ(units.pump.mixCount, 9);
    EXPECT_EQ(messages, QStringList{QStringLiteral("控制组件中参数无效.")});
}

// A calibration too large to keep leaves the file's previous "Test" stream in place.
TEST(ParamFile, OversizedCalibrationKeepsThePreviousStream)
{
    Units units;
    const QString path = settingsPath();
    ASSERT_TRUE(CParamFile::save(path, units.blocks()));
    const QByteArray before = streamsOf(path).value("Test");

    // 300 bytes is above the 221 that a test block can hold, so its save is refused.
    units.cali.blob = patternBytes(300);
    units.pump.mixCount = 4;
    QStringList messages;
    // False doesn't mean the file is unchanged: the pump's new mixCount of 4 is found at byte 69
    // of its stream afterwards.
    EXPECT_FALSE(CParamFile::save(path, units.blocks(), &messages));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("要保存的数据量太大, 无法保存!")));
    const auto after = streamsOf(path);
    EXPECT_EQ(after.value("Test"), before);
    EXPECT_EQ(LeBytes::u8(after.value("Pump"), 69), 4);
}

// The file is replaced by a rename, never rewritten in place.
TEST(ParamFile, SaveReplacesTheFileAtomically)
{
    // While the old file exists, a new one beside it must have another inode number, so a changed
    // number shows that the file was replaced. The directory listing then shows that no temporary
    // file stayed behind, which needs a test root without other files.
    Units units;
    const QString path = settingsPath();
    ASSERT_TRUE(CParamFile::save(path, units.blocks()));
    struct stat first{}, second{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &first), 0);
    ASSERT_TRUE(CParamFile::save(path, units.blocks()));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &second), 0);
    EXPECT_NE(first.st_ino, second.st_ino);
    EXPECT_EQ(QDir(TestEnv::root()).entryList(QDir::Files), QStringList{"Cmd485.setting"});
}

namespace {

// Messages of the program's log while it lives.
class LogCapture
{
public:
    // Qt takes a plain function pointer as handler, so the lambda can't capture the object and the
    // lines are static. Only one capture should therefore live at a time. Messages are not passed
    // on to the previous handler meanwhile.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            s_lines << text;
        });
    }
    // Puts the former handler back, also when a failed ASSERT leaves the test early.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

// A compound file whose directory chain leads nowhere is refused; libgsf's complaint about
// it goes to the program's log, not to standard error.
TEST(ParamFile, LibraryWarningsAboutADamagedFileGoToTheLog)
{
    Units units;
    const QString path = settingsPath();
    ASSERT_TRUE(CParamFile::save(path, units.blocks()));
    QByteArray damaged = readFile(path);
    // With 512-byte sectors, sector 0x7FFF starts at 0x8000 * 512, which is 16 MiB into a file of
    // a few kilobytes. The signature stays intact, so the library gets as far as following the
    // directory.
    LeBytes::setU32(damaged, 0x30, 0x7FFF);   // first directory sector: far past the end

    QMap<QString, QByteArray> streams;
    // Installed after the save and before the read, so that the warning under test is caught.
    LogCapture log;
    EXPECT_FALSE(CParamFile::readStreams(damaged, &streams));
    // Filters by the library's log domain, since other messages may be captured as well.
    const QStringList lines = log.lines().filter(QStringLiteral("libgsf:msole"));
    ASSERT_FALSE(lines.isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("This OLE2 file is invalid."))) << lines[0].toStdString();
}
