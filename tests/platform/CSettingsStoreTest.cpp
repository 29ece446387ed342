/*
 * Tests the settings store: integers, texts and binary values are written by section and entry,
 * then read back through the same object or a second one of the same application name. The file
 * path depends on XDG_CONFIG_HOME, which some tests redirect and put back, since the environment
 * is shared by the whole process. Reads take a default that must come back when a value is missing
 * or does not convert.
 */
#include "platform/CSettingsStore.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CSettingsStore, FileLiesUnderTheConfigFolderOfTheMomentPerApplication)
{
    CSettingsStore ws(CSettingsStore::kWorkstation);
    CSettingsStore talvo(QStringLiteral("Talvo"));
    ASSERT_TRUE(ws.WriteProfileInt("Settings", "Prompt log", 0));
    ASSERT_TRUE(talvo.WriteProfileInt("Settings", "COM", 3));

    EXPECT_EQ(ws.filePath(), TestEnv::configFolder() + "Tovra/Varnel自动血流变平台.ini");
    EXPECT_TRUE(QFile::exists(ws.filePath()));
    EXPECT_EQ(ws.GetProfileInt("Settings", "COM", 1), 1);   // each application has its own file
    EXPECT_EQ(talvo.GetProfileInt("Settings", "COM", 1), 3);

    // Pointing XDG_CONFIG_HOME elsewhere moves the same object to an empty store.
    QTemporaryDir other;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", other.path().toUtf8());
    // The first file holds 0, so getting the default 1 shows that the path is worked out again at
    // the call; once the variable is restored the 0 is back.
    EXPECT_EQ(ws.GetProfileInt("Settings", "Prompt log", 1), 1);
    EXPECT_TRUE(ws.filePath().startsWith(other.path() + "/Tovra/"));
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(ws.GetProfileInt("Settings", "Prompt log", 1), 0);
}

TEST(CSettingsStore, NamesAndTextsRoundTrip)
{
    struct Case { QString section, entry, value; };
    const Case cases[] = {
        {"ViscParam", "1/100最小值", "1.1"},
        {"Analyse", "0", "血液粘度正常。"},
        {"Back\\slash", "a\\b/c", "C:\\Program Files\\x"},
        {"Per%cent", "%2F", "%2F literally"},
        {"General", "key", "in a section QSettings treats specially"},
        {"Xxx ColWidth", " lead and trail ", "a, b, \"quoted\""},
        {"Settings", "SavePath", "@Variant(not a variant)"},
        {"Settings", "Multi", "line1\r\nline2\ttab"},
        {"Settings", "Empty", ""},
    };
    CSettingsStore store(QStringLiteral("RoundTrip"));
    for (const Case &c : cases)
        ASSERT_TRUE(store.WriteProfileString(c.section, c.entry, c.value)) << c.entry.toStdString();

    // A second object of the same name reads while the first is still alive, so what was written
    // must be visible outside the object that wrote it.
    CSettingsStore reread(QStringLiteral("RoundTrip"));
    for (const Case &c : cases) {
        EXPECT_EQ(reread.GetProfileString(c.section, c.entry, "default"), c.value)
            << c.section.toStdString() << " / " << c.entry.toStdString();
    }
    // A missing entry gives the default, whereas the stored empty text above must come back empty.
    EXPECT_EQ(reread.GetProfileString("Settings", "Missing", "default"), "default");
    const QStringList sections = reread.EnumSections();
    for (const Case &c : cases)
        EXPECT_TRUE(sections.contains(c.section)) << c.section.toStdString();
    // Enumerating must undo whatever escaping the backslash and slash needed, giving the name as
    // it was written.
    EXPECT_EQ(reread.EnumValues("Back\\slash"), QStringList{"a\\b/c"});
    EXPECT_EQ(reread.EnumValues("ViscParam"), QStringList{"1/100最小值"});
}

TEST(CSettingsStore, IntegersAndBinaryValues)
{
    CSettingsStore store(QStringLiteral("Values"));
    store.WriteProfileInt("Settings", "超上限颜色", 0x0000FF);
    store.WriteProfileInt("Settings", "Negative", -5);
    store.WriteProfileString("Settings", "Text", "abc");
    store.WriteProfileString("Settings", "Dword", "4294967295");
    // The length is passed because the leading zero byte would end a C string: 3 bytes and the 11
    // characters of QSettings' own marker make 14.
    const QByteArray blob("\x00\x01\xff" "@ByteArray(", 14);
    store.WriteProfileBinary("Settings", "Blob", blob);

    EXPECT_EQ(store.GetProfileInt("Settings", "超上限颜色", 0), 0xFF);
    EXPECT_EQ(store.GetProfileInt("Settings", "Negative", 0), -5);
    EXPECT_EQ(store.GetProfileString("Settings", "Negative"), "-5");
    EXPECT_EQ(store.GetProfileInt("Settings", "Text", 7), 7);
    // 4294967295 is 0xFFFFFFFF, the same 32 bits as -1 in a signed int.
    EXPECT_EQ(store.GetProfileInt("Settings", "Dword", 0), -1);
    EXPECT_EQ(store.GetProfileInt("Settings", "Blob", 9), 9);
    EXPECT_EQ(store.GetProfileInt("Settings", "Missing", 9), 9);

    QByteArray read;
    ASSERT_TRUE(store.GetProfileBinary("Settings", "Blob", &read));
    EXPECT_EQ(read, blob);
    // Text is not handed out as binary: a value of another kind counts as missing here.
    EXPECT_FALSE(store.GetProfileBinary("Settings", "Text", &read));
    EXPECT_FALSE(store.GetProfileBinary("Settings", "Missing", &read));
}

TEST(CSettingsStore, DeletingValuesAndSections)
{
    CSettingsStore store(QStringLiteral("Delete"));
    // QSettings takes a slash as a group separator, so the section name "A/B" could be mistaken
    // for a group B inside A.
    store.WriteProfileInt("A/B", "x", 1);
    store.WriteProfileInt("A/B", "y", 2);
    store.WriteProfileInt("A", "z", 3);

    ASSERT_TRUE(store.DeleteValue("A/B", "x"));
    EXPECT_FALSE(store.HasValue("A/B", "x"));
    EXPECT_EQ(store.EnumValues("A/B"), QStringList{"y"});

    // Deleting "A" must not reach into the unrelated section "A/B".
    ASSERT_TRUE(store.DeleteSection("A"));
    EXPECT_EQ(store.EnumSections(), QStringList{"A/B"});
    EXPECT_EQ(store.GetProfileInt("A/B", "y", 0), 2);
}

TEST(CSettingsStore, AWriteThatCannotReachTheDiskReportsFailure)
{
    // The config folder is a plain file: nothing can be created below it.
    const QString blocker = TestEnv::root() + "blocker";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
    CSettingsStore store(QStringLiteral("Blocked"));
    EXPECT_FALSE(store.WriteProfileInt("Settings", "COM", 2));
    // The refused 2 must not linger in memory either: the read gives the default 1.
    EXPECT_EQ(store.GetProfileInt("Settings", "COM", 1), 1);
    qputenv("XDG_CONFIG_HOME", saved);
}
