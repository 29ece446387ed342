#include "analyser/MakeTempFileName.h"

#include "support/TestEnv.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

// New empty files, private to the user, with unpredictable names: in the folder given
// (with or without its slash), else in the system's temporary folder; none in a folder
// that does not exist.
TEST(MakeTempFileName, NewPrivateFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList made;
    for (const QString &folder : {dir.path(), dir.path() + "/", QString()}) {
        const QString name = MakeTempFileName(folder);
        ASSERT_FALSE(name.isEmpty());
        const QFileInfo info(name);
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith("TMP"));
        EXPECT_EQ(info.fileName().size(), 9);
        EXPECT_EQ(info.absolutePath(), folder.isEmpty() ? QFileInfo(QDir::tempPath()).absoluteFilePath()
                                                        : QFileInfo(dir.path()).absoluteFilePath());
        struct stat st{};
        ASSERT_EQ(::stat(name.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(made.contains(name));
        made << name;
    }
    QFile::remove(made.last());
    EXPECT_TRUE(MakeTempFileName(dir.path() + "/missing").isEmpty());
}
