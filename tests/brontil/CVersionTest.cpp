/*
 * Reads version values through CVersion from the built binaries and from tiny ELF images made
 * here, and checks ElfSection::find on its own. makeElf assembles an image with put, and writeFile
 * stores it under the test root because CVersion takes a path. The damaged-image test instead
 * patches single fields of a good image in memory and hands the bytes straight to
 * ElfSection::find. The binaries must already be in the bin folder when the tests run.
 */
#include "brontil/base/CVersion.h"
#include "brontil/base/ElfSection.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

const QString kBin = QStringLiteral(HEMRA_BINARY_DIR "/bin/");

// Writes the low width bytes of value, least significant first, over existing bytes: 64 with width
// 2 becomes 40 00. The image must already reach offset + width.
void put(QByteArray &image, int offset, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        image[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// A minimal 64-bit ELF image: header, one section called name holding content, the
// section name table, then the section header table.
QByteArray makeElf(const QByteArray &content, const QByteArray &name = ".hemra_version")
{
    // The ELF header takes 64 bytes; fields that are not set below stay zero.
    QByteArray image(64, '\0');
    // The bytes 2 and 1 after the magic mean 64-bit and little-endian. The literal is split after
    // \x7f because the E would otherwise be read as another hex digit.
    image.replace(0, 6, QByteArray("\x7f" "ELF\x02\x01", 6));
    const int contentAt = image.size();
    image += content;
    // The leading zero byte makes name offset 0 the empty name, so name starts at 1 and .shstrtab
    // at 2 + name.size(), which is 16 for the default name.
    const QByteArray names = QByteArray(1, '\0') + name + '\0' + ".shstrtab" + '\0';
    const int namesAt = image.size();
    image += names;
    const int tableAt = image.size();
    // Three headers of 64 bytes; entry 0 stays zero, as ELF reserves it.
    image += QByteArray(3 * 64, '\0');
    // Header fields in order: offset of the section table, size of an entry, number of entries,
    // index of the section holding the names.
    put(image, 0x28, tableAt, 8);
    put(image, 0x3A, 64, 2);
    put(image, 0x3C, 3, 2);
    put(image, 0x3E, 2, 2);
    auto section = [&](int index, int nameAt, int type, int at, int size) {
        const int h = tableAt + index * 64;
        put(image, h, nameAt, 4);
        put(image, h + 4, type, 4);
        put(image, h + 24, at, 8);
        put(image, h + 32, size, 8);
    };
    section(1, 1, 1, contentAt, content.size());
    section(2, 2 + name.size(), 3, namesAt, names.size());
    return image;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnv::root() + name;
    QFile file(path);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // The file is closed on return, so its bytes are on disk before a caller opens it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(CVersion, ReadsTheBlockOfOurBinaries)
{
    for (const QString name : {"hemra", "libbrontil.so"}) {
        CVersion version(kBin + name);
        SCOPED_TRACE(name.toStdString());
        // Major and minor share one number, 16 bits each: 1.9 is 0x00010009. The LS half holds 0.1
        // the same way, which gives 1.
        EXPECT_EQ(version.GetProductVersionMS(), (1u << 16) | 9u);
        EXPECT_EQ(version.GetProductVersionLS(), 1u);
        EXPECT_EQ(version.GetFileVersion("%d.%d.%d.%d"), "1.9.0.1");
        EXPECT_EQ(version.GetProductVersion("Version: %d.%02d"), "Version: 1.09");
        EXPECT_EQ(version.GetProductVersion("%d.%02d  内部版本:%d.%d"), "1.09  内部版本:0.1");
        EXPECT_EQ(version.GetValue("CompanyName"), "Tovra");

        const void *value = nullptr;
        quint32 length = 0;
        ASSERT_TRUE(version.QueryValue("\\VarFileInfo\\Translation", &value, &length));
        // The language 0804 is in the low word and the code page 03a8 in the high word, whereas
        // the text keys put the language first.
        EXPECT_EQ(*static_cast<const quint32 *>(value), 0x03a80804u);   // Chinese, code page 936
        ASSERT_TRUE(version.QueryValue("\\", &value, &length));
        EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO *>(value)->dwSignature, 0xFEEF04BDu);
    }
    EXPECT_EQ(CVersion(kBin + "hemra").GetValue("FileDescription"), "Varnel自动血流变平台");

    CVersion copy = CVersion(kBin + "hemra");   // the copy owns its values
    EXPECT_EQ(copy.GetValue("InternalName"), "hemra");
}

TEST(CVersion, AFileWithoutTheBlockGivesZerosAndEmptyValues)
{
    // The test program carries no block; an empty path means the program itself.
    CVersion own("");
    EXPECT_EQ(own.path(), CVersion::ownExecutable());
    EXPECT_TRUE(own.path().endsWith("test_brontil"));
    // The text of a block outside an ELF section must not be taken for one.
    const QString notElf = writeFile("plain.txt", "HEMRAVER1\nFileVersion=1.2.3.4\n");
    for (const QString &path : {own.path(), notElf, TestEnv::root() + "missing", QString(kBin + "libhemraplatform.so")}) {
        CVersion version;
        EXPECT_FALSE(version.GetVersionInfo(path)) << path.toStdString();
        EXPECT_EQ(version.GetProductVersion("Version: %d.%02d"), "Version: 0.00");
        EXPECT_EQ(version.GetFileVersionMS(), 0u);
        EXPECT_EQ(version.GetValue("CompanyName"), "");
        // Both outputs start with other values to show that a failed query resets them.
        const void *value = &version;
        quint32 length = 7;
        EXPECT_FALSE(version.QueryValue("\\", &value, &length));
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(length, 0u);
    }
}

TEST(CVersion, BlocksWithoutTranslationOrFixedPart)
{
    // No translation: the values are looked up under language 0 and code page 0.
    CVersion bare(writeFile("bare.so", makeElf(QByteArray("HEMRAVER1\nProductVersion=2.10.3.4\nCompanyName=X") + '\0' + "pad")));
    EXPECT_EQ(bare.GetProductVersion("%d.%02d.%d.%d"), "2.10.3.4");
    EXPECT_EQ(bare.GetFileVersionMS(), 0u);
    EXPECT_EQ(bare.GetValue("CompanyName"), "X");
    const void *value = nullptr;
    quint32 length = 0;
    EXPECT_TRUE(bare.QueryValue("\\StringFileInfo\\00000000\\CompanyName", &value, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_FALSE(bare.QueryValue("\\VarFileInfo\\Translation", &value, &length));

    // Strings but no version numbers: no fixed part, but the strings remain readable.
    CVersion strings(writeFile("strings.so", makeElf("HEMRAVER1\nTranslation=0409:04b0\nProductName=P\n")));
    EXPECT_FALSE(strings.QueryValue("\\", &value, &length));
    EXPECT_EQ(strings.GetValue("ProductName"), "P");
    // The block spells the code page 04b0, yet the key with 04B0 must find the value.
    EXPECT_TRUE(strings.QueryValue("\\StringFileInfo\\040904B0\\ProductName", &value, &length));
}

TEST(ElfSection, DamagedImagesGiveNothing)
{
    const QByteArray good = makeElf("HEMRAVER1\n");
    ASSERT_EQ(ElfSection::find(good, ".hemra_version"), "HEMRAVER1\n");
    // A section name has to match as a whole; a mere prefix finds nothing.
    EXPECT_TRUE(ElfSection::find(good, ".hemra").isNull());

    // The table starts at 100, so the offset field of section 1 lies at 100 + 64 + 24 = 188.
    const int table = 64 + 10 + 26;   // header, content, section names
    QByteArray hugeOffset = good;
    put(hugeOffset, table + 64 + 24, 0xFFFFFFFFFFFFFFF0ull, 8);   // section 1's offset
    QByteArray hugeCount = good;
    // 65534 entries of 64 bytes would need about 4 MB, while the image has 292 bytes.
    put(hugeCount, 0x3C, 0xFFFE, 2);
    QByteArray badNames = good;
    // Index 7 does not exist among three sections.
    put(badNames, 0x3E, 7, 2);
    QByteArray bigEndian = good;
    bigEndian[5] = 2;
    for (const QByteArray &image : {hugeOffset, hugeCount, badNames, bigEndian, good.left(good.size() - 1),
                                    good.left(63), QByteArray()})
        EXPECT_TRUE(ElfSection::find(image, ".hemra_version").isNull());
}
