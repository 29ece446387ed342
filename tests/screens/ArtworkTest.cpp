#include "screens/ScreenPictures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Every picture of the screens is in the resource file at its Part's size. With
// HEMRA_WRITE_ARTWORK set to a folder (resources/png/ of the source tree), the painted
// artwork is written there first, to be built into the resource file.
TEST(Artwork, EveryPictureIsAResourceOfItsSize)
{
    const QString out = qEnvironmentVariable("HEMRA_WRITE_ARTWORK");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        for (const auto &picture : ScreenPictures::AllPictures())
            ASSERT_TRUE(ScreenPictures::Paint(picture.id).save(QDir(out).filePath(QString::number(picture.id) + ".png")));
    }
    for (const auto &picture : ScreenPictures::AllPictures()) {
        const QImage painted = ScreenPictures::Paint(picture.id);
        EXPECT_EQ(painted.size(), picture.size) << picture.id;
        const QImage image = ScreenPictures::Picture(picture.id);
        EXPECT_EQ(image.size(), picture.size) << picture.id;
        if (out.isEmpty()) {
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/png/%1.png").arg(picture.id))) << picture.id;
            EXPECT_FALSE(QImage(QStringLiteral(":/png/%1.png").arg(picture.id)).isNull()) << picture.id;
        }
    }
    EXPECT_TRUE(ScreenPictures::Picture(999).isNull());
}
