/*
 * Checks how the user list is read from User.dat and written back. Load() returns the users
 * together with what happened to the file: read, converted, moved aside or missing. The small
 * helpers build archives byte by byte in the older program's format, so the tests do not depend on
 * the writer they check. The built-in users take their passwords from the ini file or a default,
 * not from User.dat. Each test works on files in the test program folder.
 */
#include "model/AppSettings.h"
#include "model/CUserFile.h"
#include "platform/CIniFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include "platform/Gbk.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Switches the password hashing to its fast form for the length of a test. The switch is static
// and so holds for the whole process; TearDown() has to set it back or later tests would run with
// it.
class CUserFileTest : public testing::Test
{
protected:
    void SetUp() override { CUser::SetFastHashingForTests(true); }
    void TearDown() override { CUser::SetFastHashingForTests(false); }

    QString userFile() const { return TestEnv::programFolder() + "User.dat"; }
    void writeUserFile(const QByteArray &bytes) const
    {
        QFile file(userFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both give an empty array; ask QFile::exists() where the
    // difference matters.
    QByteArray readUserFile() const
    {
        QFile file(userFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// An MFC string of ASCII text: a one-byte length and the bytes.
QByteArray str(const char *text)
{
    // Holds for fewer than 255 bytes: in an MFC archive the length byte 0xFF announces a longer
    // length field.
    return char(qstrlen(text)) + QByteArray(text);
}

QByteArray bytes(std::initializer_list<quint32> values)
{
    QByteArray out;
    // Only the low byte of each value is kept, so callers can pass shifted numbers without masking
    // them.
    for (quint32 v : values)
        out += char(v & 0xFF);
    return out;
}
// Low byte first: 0x8001 becomes 01 80.
QByteArray le16(quint16 v) { return bytes({v, quint32(v >> 8)}); }
QByteArray le32(qint32 v)
{
    // Unsigned, so that the shifts bring in zeros for negative values too. 1000 is 0x3E8 and
    // becomes E8 03 00 00.
    const quint32 u = quint32(v);
    return bytes({u, u >> 8, u >> 16, u >> 24});
}

// A user file as the old workstation wrote it: schema 1, passwords in the clear.
QByteArray schemaOneFile()
{
    // The number of entries; each entry is a key followed by its user object.
    QByteArray b = le16(2);
    // 0xFFFF announces a class not met before, followed by its schema 1, the length 5 of its name
    // and the name.
    b += str("TOM") + le16(0xFFFF) + le16(1) + le16(5) + "CUser";   // class 1, object 2
    // The fields of a user in their stored order: name, password, level.
    b += str("Tom") + str("Secret") + le32(1);
    // The class is not written out again: the high bit marks a class reference and the 1 is its
    // number in the archive. Classes and objects share one numbering, hence object 2 above and 3
    // here.
    b += str("SYSTEM") + le16(0x8001);                                // object 3
    b += str("system") + str("sys") + le32(1000);
    return b;
}

} // namespace

TEST_F(CUserFileTest, MissingFileGivesTheBuiltInUsersAndWritesNothing)
{
    CUserFile file(TestEnv::programFolder());
    const CUserFile::LoadResult r = file.Load();
    EXPECT_FALSE(r.fromFile);
    EXPECT_TRUE(r.movedAsideTo.isEmpty());
    ASSERT_EQ(r.users.size(), 3u);
    EXPECT_EQ(r.users.at("ADMIN")->nLevel, 999);
    EXPECT_TRUE(r.users.at("ADMIN")->CheckPassword(""));
    EXPECT_EQ(r.users.at("SYSTEM")->nLevel, 1000);
    EXPECT_TRUE(r.users.at("SYSTEM")->CheckPassword(""));
    EXPECT_EQ(r.users.at("DEBUGGER")->nLevel, 2000);
    EXPECT_TRUE(r.users.at("DEBUGGER")->CheckPassword("wmj"));
    EXPECT_FALSE(r.users.at("DEBUGGER")->CheckPassword("WMJ"));
    // Reading must not create the file; the built-in users exist in memory only.
    EXPECT_FALSE(QFile::exists(userFile()));
}

TEST_F(CUserFileTest, SchemaOneFileIsConvertedToHashesOnTheFirstRead)
{
    writeUserFile(schemaOneFile());
    CUserFile file(TestEnv::programFolder());
    CUserFile::LoadResult r = file.Load();
    ASSERT_TRUE(r.fromFile);
    EXPECT_TRUE(r.conversionError.isEmpty());
    // The file holds TOM and SYSTEM. ADMIN comes only with the full built-in set, used when no
    // file can be read.
    ASSERT_EQ(r.users.size(), 3u);   // DEBUGGER added, no ADMIN
    EXPECT_EQ(r.users.at("TOM")->strName, "Tom");
    EXPECT_TRUE(r.users.at("TOM")->CheckPassword("Secret"));
    // Keys ignore the case of ASCII letters, passwords do not.
    EXPECT_FALSE(r.users.at("TOM")->CheckPassword("secret"));
    // The built-in users' passwords are the installation's, whatever the file says.
    EXPECT_FALSE(r.users.at("SYSTEM")->CheckPassword("sys"));
    EXPECT_TRUE(r.users.at("SYSTEM")->CheckPassword(""));
    EXPECT_EQ(r.users.at("SYSTEM")->nLevel, 1000);
    EXPECT_TRUE(r.users.at("DEBUGGER")->CheckPassword("wmj"));

    // Already written back by the read, without any change made.
    const QByteArray stored = readUserFile();
    EXPECT_FALSE(stored.contains("Secret"));
    EXPECT_FALSE(stored.contains("wmj"));
    EXPECT_TRUE(stored.contains("$argon2"));
    // New class record with schema 2, versionable marker dropped in the file.
    EXPECT_TRUE(stored.contains(le16(0xFFFF) + le16(2) + le16(5) + "CUser"));

    // Reads the converted file back: the hashes still open, and DEBUGGER, now stored, is not added
    // a second time.
    const CUserFile::LoadResult again = file.Load();
    ASSERT_TRUE(again.fromFile);
    EXPECT_EQ(again.users.size(), 3u);
    EXPECT_TRUE(again.users.at("TOM")->CheckPassword("Secret"));
    EXPECT_EQ(again.users.at("TOM")->nLevel, 1);
}

TEST_F(CUserFileTest, UnreadableFileIsMovedAsideNeverOverwritten)
{
    // Four ways to be unreadable. The cut at 20 bytes falls inside the name "Tom": 17 bytes up to
    // the end of the class name, then the length byte and two letters. In the last case the tag 0
    // stands for a null object, which is refused as a user.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("not an archive at all")},
        {"empty", QByteArray()},
        {"cut short", schemaOneFile().left(20)},
        {"null user", le16(1) + str("TOM") + le16(0)},
    };
    for (const auto &c : cases) {
        // Each case starts with an empty folder, so a file moved aside by the case before cannot
        // be mistaken for its own.
        QDir(TestEnv::programFolder()).removeRecursively();
        QDir().mkpath(TestEnv::programFolder());
        writeUserFile(c.bytes);
        CUserFile file(TestEnv::programFolder());
        const CUserFile::LoadResult r = file.Load();
        EXPECT_FALSE(r.fromFile) << c.what;
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
        ASSERT_FALSE(r.movedAsideTo.isEmpty()) << c.what;
        EXPECT_TRUE(r.movedAsideTo.startsWith(userFile() + ".")) << c.what;
        EXPECT_EQ(r.users.size(), 3u) << c.what;
        EXPECT_FALSE(QFile::exists(userFile())) << c.what;

        // Storing the users afterwards makes a new User.dat; the damaged file must keep its bytes
        // under its new name.
        ASSERT_TRUE(file.Store(r.users)) << c.what;
        QFile aside(r.movedAsideTo);
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(aside.readAll(), c.bytes) << c.what;
    }
}

TEST_F(CUserFileTest, BuiltInPasswordsComeFromSettingIniAsHashes)
{
    const CIniFile ini(TestEnv::programFolder() + AppSettings::kIniFile);
    ASSERT_TRUE(ini.writeString(AppSettings::kIniSection, AppSettings::kIniSystemPassword,
                                CUser::HashPassword("Sys-1")));
    ASSERT_TRUE(ini.writeString(AppSettings::kIniSection, AppSettings::kIniDebuggerPassword,
                                CUser::HashPassword("dbg=2")));
    CUserFile file(TestEnv::programFolder());
    const CUserFile::LoadResult r = file.Load();
    EXPECT_TRUE(r.users.at("SYSTEM")->CheckPassword("Sys-1"));
    EXPECT_FALSE(r.users.at("SYSTEM")->CheckPassword(""));
    EXPECT_TRUE(r.users.at("DEBUGGER")->CheckPassword("dbg=2"));
    EXPECT_FALSE(r.users.at("DEBUGGER")->CheckPassword("wmj"));

    // A value in the clear is no hash: it opens nothing, not even itself.
    ASSERT_TRUE(ini.writeString(AppSettings::kIniSection, AppSettings::kIniSystemPassword, "plain"));
    // The same CUserFile sees the changed ini value, so the passwords are read at each Load() and
    // not kept from the first.
    EXPECT_FALSE(file.Load().users.at("SYSTEM")->CheckPassword("plain"));
}

TEST_F(CUserFileTest, FailedStoreReportsAndLeavesTheDiskAlone)
{
    // A folder of that name cannot be replaced by a file, so the store has to fail at its last
    // step or before.
    ASSERT_TRUE(QDir().mkpath(userFile()));   // a folder where the file should be
    CUserFile file(TestEnv::programFolder());
    CUserFile::UserMap users;
    users.emplace("TOM", std::make_unique<CUser>("Tom", "x", 1));
    QString error;
    EXPECT_FALSE(file.Store(users, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(userFile()).isDir());
    // No temporary file may stay behind after the failure.
    EXPECT_EQ(QDir(TestEnv::programFolder()).entryList(QDir::Files), QStringList());
}

TEST_F(CUserFileTest, FailedConversionKeepsTheFileAndTheHashesInMemory)
{
    writeUserFile(schemaOneFile());
    CUserFile file(TestEnv::programFolder());
    CUserFile::LoadResult r;
    {
        // The limit holds only inside this block; it has to be gone before the later Load(), which
        // must be able to write.
        FileSizeLimit limit(200);   // the file with hashes is larger
        r = file.Load();
    }
    EXPECT_TRUE(r.fromFile);
    EXPECT_FALSE(r.conversionError.isEmpty());
    // The write failed, but the users in memory are complete and can still log in.
    EXPECT_TRUE(r.users.at("TOM")->CheckPassword("Secret"));
    // Byte for byte the old file, so the conversion can be tried again from it.
    EXPECT_EQ(readUserFile(), schemaOneFile());
    EXPECT_EQ(QDir(TestEnv::programFolder()).entryList(QDir::Files), QStringList{"User.dat"});

    // The next read that can write converts it.
    EXPECT_TRUE(file.Load().conversionError.isEmpty());
    EXPECT_FALSE(readUserFile().contains("Secret"));
}

// Keys are made as the older program made them: only ASCII letters change case.
TEST_F(CUserFileTest, KeysUpperCaseAsciiLettersOnly)
{
    // Full-width and Greek letters and é have capitals in Unicode, but stay as typed: "zé" gives
    // "Zé", where QString::toUpper() would give "ZÉ". Such a key would miss the entry in an
    // existing file.
    const std::pair<const char *, const char *> cases[] = {
        {"tom", "TOM"}, {"Tom 2", "TOM 2"}, {"ａｂｃ", "ａｂｃ"}, {"αβ", "αβ"}, {"zé", "Zé"}, {"张三", "张三"},
    };
    for (const auto &[name, key] : cases)
        EXPECT_EQ(UserKey(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;
    EXPECT_TRUE(IsStorableUserName("张三ａｂｃαβ"));
    // Names are stored in GBK, so a character without a GBK code, like this one, makes a name
    // unusable.
    EXPECT_FALSE(IsStorableUserName("Tom😀"));
    EXPECT_FALSE(IsStorableUserName("Zoë"));   // no ë in GBK

    // A file made by the older program with such keys is found by the names as typed.
    const QByteArray fullWidth = Gbk::encode(QString::fromUtf8("ａｂｃ"));
    QByteArray b = le16(1);
    // The length counts bytes, not characters: three full-width letters take two bytes each in
    // GBK, so it is 6.
    b += char(fullWidth.size()) + fullWidth + le16(0xFFFF) + le16(1) + le16(5) + "CUser";
    b += char(fullWidth.size()) + fullWidth + str("pw") + le32(1);
    writeUserFile(b);
    const CUserFile::LoadResult r = CUserFile(TestEnv::programFolder()).Load();
    ASSERT_TRUE(r.fromFile);
    // Asserted first because at() throws for a missing key.
    ASSERT_EQ(r.users.count(UserKey(QString::fromUtf8("ａｂｃ"))), 1u);
    EXPECT_TRUE(r.users.at(UserKey(QString::fromUtf8("ａｂｃ")))->CheckPassword("pw"));
}
