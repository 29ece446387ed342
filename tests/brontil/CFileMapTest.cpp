/*
 * Exercises a file mapped into memory: growing it through SetSize, reading it back from disk, and
 * the temporary variant that removes its file. SetSize returns the address to write to, and a
 * larger size can move the view, so callers have to use the latest pointer. A file that cannot be
 * created raises an exception.
 */
#include "brontil/base/CFileMap.h"
#include "support/TestEnv.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <system_error>

TEST(CFileMap, MapsAFileThatGrowsButNeverShrinksThroughTheView)
{
    const QString path = TestEnv::root() + "map.bin";
    {
        CFileMap map(path, false);
        EXPECT_EQ(map.size(), 0u);
        char *view = static_cast<char *>(map.SetSize(16));
        ASSERT_NE(view, nullptr);
        std::memcpy(view, "0123456789abcdef", 16);
        EXPECT_EQ(map.SetSize(8), view);   // not above the mapped size: the same view
        EXPECT_EQ(map.size(), 16u);
        // From here on the old pointer is no longer used; the first 16 bytes must have survived
        // the growth.
        char *grown = static_cast<char *>(map.SetSize(4096));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(std::memcmp(grown, "0123456789abcdef", 16), 0);
        EXPECT_EQ(map.GetBuffer(), grown);
    }
    // The map is closed by now, so this reads what really reached the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 4096);
    EXPECT_EQ(file.read(16), "0123456789abcdef");
    file.close();

    CFileMap reopened(path, true);
    EXPECT_EQ(reopened.size(), 4096u);
    EXPECT_EQ(reopened.SetSize(0), nullptr);
}

TEST(CFileMap, TemporaryFilesAndFailures)
{
    QString path;
    {
        CFileMap temporary;
        path = temporary.path();
        EXPECT_TRUE(QFile::exists(path));
        // Other users get no access to the temporary file.
        EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        ASSERT_NE(temporary.SetSize(100), nullptr);
        CFileMap other;
        // Both maps are alive at once, so their generated names must differ.
        EXPECT_NE(other.path(), path);
    }
    EXPECT_FALSE(QFile::exists(path));   // delete-on-close by default

    EXPECT_THROW(CFileMap(TestEnv::root() + "no/such/folder/map.bin"), std::system_error);
}
