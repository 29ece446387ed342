#include "platform/CIniFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString section = QString::fromUtf8("配置");
const QString key = QString::fromUtf8("仪器类型");

// Bytes written in hex.
QByteArray hexBytes(const char *text)
{
    return QByteArray::fromHex(text);
}

// GBK: 配置 c5e4d6c3, 仪器类型 d2c7c6f7c0e0d0cd, 血流变 d1aac1f7b1e4.
const QByteArray handWritten = QByteArray("; settings\r\n[Other]\r\nKey = 1\r\n\r\n[ ") + hexBytes("c5e4d6c3")
    + " ]\r\n  " + hexBytes("d2c7c6f7c0e0d0cd") + " = \"" + hexBytes("d1aac1f7b1e4") + " A\" \r\nCount= -12abc\r\n"
    + "Empty=\r\nWord=abc\r\n;Hidden=5\r\n\r\n[Last]\r\nbad=" + hexBytes("ff") + "\r\n";

QString writeFile(const QByteArray &bytes)
{
    const QString path = TestEnv::root() + "Setting.INI";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(IniFile, ReadsAHandWrittenGbkFileTheWindowsWay)
{
    const CIniFile ini(writeFile(handWritten));
    // Names without regard to case and blanks; value trimmed and unquoted.
    EXPECT_EQ(ini.readString(section, key), QString::fromUtf8("血流变 A"));
    EXPECT_EQ(ini.readString("other", "KEY"), "1");
    EXPECT_EQ(ini.readString(section, "Hidden", "none"), "none");   // a comment, not a key
    EXPECT_EQ(ini.readString("Other", "Count", "none"), "none");    // keys belong to their section

    struct Case { const char *section; const char *key; int expected; };
    for (const Case &c : {Case {"配置", "Count", -12}, Case {"配置", "Empty", 7}, Case {"配置", "Word", 0},
                          Case {"配置", "Missing", 7}, Case {"Missing", "Count", 7}, Case {"other", "key", 1}}) {
        EXPECT_EQ(ini.readInt(QString::fromUtf8(c.section), c.key, 7), c.expected) << c.section << " " << c.key;
    }

    const CIniFile missing(TestEnv::root() + "None.INI");
    EXPECT_EQ(missing.readString(section, key, "x"), "x");
    EXPECT_EQ(missing.readInt(section, key, 3), 3);
}

TEST(IniFile, WritesGbkAndReadsBack)
{
    const CIniFile ini(TestEnv::root() + "Setting.INI");
    QString error;
    ASSERT_TRUE(ini.writeString(section, key, "Avreli", &error)) << error.toStdString();
    EXPECT_EQ(readFile(ini.path()), QByteArray("[") + hexBytes("c5e4d6c3") + "]\r\n" + hexBytes("d2c7c6f7c0e0d0cd") + "=Avreli\r\n");
    ASSERT_TRUE(ini.writeString(section, key, QString::fromUtf8("血流变")));
    EXPECT_EQ(ini.readString(section, key), QString::fromUtf8("血流变"));
    EXPECT_EQ(QDir(TestEnv::root()).entryList(QDir::Files), QStringList {"Setting.INI"});   // no temporary left
}

TEST(IniFile, UpdatesKeepEveryOtherLine)
{
    const CIniFile ini(writeFile(handWritten));
    ASSERT_TRUE(ini.writeString(section, key, "Tesmar"));      // replaced in place
    ASSERT_TRUE(ini.writeString("配置", "New", "1"));           // after the section's last entry
    ASSERT_TRUE(ini.writeString("Added", "Key", "2"));         // a new section at the end
    ASSERT_TRUE(ini.writeString("OTHER", "key", "3"));         // names match without regard to case

    const QByteArray expected = QByteArray("; settings\r\n[Other]\r\nkey=3\r\n\r\n[ ") + hexBytes("c5e4d6c3") + " ]\r\n"
        + hexBytes("d2c7c6f7c0e0d0cd") + "=Tesmar\r\nCount= -12abc\r\nEmpty=\r\nWord=abc\r\n;Hidden=5\r\nNew=1\r\n\r\n"
        + "[Last]\r\nbad=" + hexBytes("ff") + "\r\n\r\n[Added]\r\nKey=2\r\n";
    EXPECT_EQ(readFile(ini.path()), expected);
}

// Each line keeps the break it has on disk; added lines take the file's first break, and
// a last line without one gets it when a line follows.
TEST(IniFile, KeepsTheLineBreaksAsStored)
{
    struct Case { QByteArray before; const char *section; const char *key; QByteArray after; };
    const Case cases[] = {
        {"\n[A]\nk=1\n", "A", "j", "\n[A]\nk=1\nj=v\n"},                 // Unix file opening on a blank line
        {"[A]\r\nk=1\nj=2\r\n", "A", "k", "[A]\r\nk=v\nj=2\r\n"},          // mixed breaks stay mixed
        {"[A]\nk=1", "A", "j", "[A]\nk=1\nj=v\n"},                         // no break after the last line
        {"[A]\r\nk=1", "A", "k", "[A]\r\nk=v"},
        {"[A]\r\nk=1", "B", "j", "[A]\r\nk=1\r\n\r\n[B]\r\nj=v\r\n"},
        {"", "A", "k", "[A]\r\nk=v\r\n"},                                // an empty file has no line
    };
    for (const Case &c : cases) {
        const CIniFile ini(writeFile(c.before));
        ASSERT_TRUE(ini.writeString(c.section, c.key, "v"));
        EXPECT_EQ(readFile(ini.path()), c.after) << c.before.toStdString();
        EXPECT_EQ(ini.readString(c.section, c.key), "v");
    }
}

TEST(IniFile, RefusesWhatWouldBreakTheFile)
{
    const QString path = writeFile(handWritten);
    const CIniFile ini(path);
    QString error;
    EXPECT_FALSE(ini.writeString(section, key, "a\r\n[Injected]", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ini.writeString("a]b", key, "x"));
    EXPECT_FALSE(ini.writeString(section, "a=b", "x"));
    EXPECT_EQ(readFile(path), handWritten);

    // A folder that cannot exist: the error says so and nothing is written.
    const CIniFile unreachable(path + "/Setting.INI");
    EXPECT_FALSE(unreachable.writeString(section, key, "x", &error));
    EXPECT_TRUE(error.contains("Setting.INI")) << error.toStdString();
    EXPECT_EQ(readFile(path), handWritten);
}

// A write the disk cuts short (here a size limit) fails and leaves the file as it was,
// with no temporary file beside it.
TEST(IniFile, AWriteCutShortKeepsThePreviousFile)
{
    QByteArray big = handWritten;
    for (int i = 0; i < 40; ++i)
        big += "Line" + QByteArray::number(i) + "=" + QByteArray(20, 'x') + "\r\n";
    const QString path = writeFile(big);
    const QStringList before = QDir(TestEnv::root()).entryList(QDir::Files);
    QString error;
    {
        const FileSizeLimit limit(512);
        EXPECT_FALSE(CIniFile(path).writeString(section, key, QStringLiteral("血沉"), &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), big);
    EXPECT_EQ(QDir(TestEnv::root()).entryList(QDir::Files), before);
}
