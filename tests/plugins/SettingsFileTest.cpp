// The plug-ins' settings files are replaced whole or not at all: a save that the disk cuts
// short (here a file size limit) keeps the previous file.
#include "PlugInFixture.h"

#include "plugins/CPlugInApp.h"
#include "plugins/jastel/CJastelApp.h"
#include "plugins/mervik/CMervikApp.h"
#include "support/FileSizeLimit.h"

#include <functional>

namespace {

class SettingsFileTest : public PlugInFixture
{
};

TEST_F(SettingsFileTest, ASaveCutShortKeepsThePreviousFile)
{
    const QString folder = TestEnv::root() + QStringLiteral("settings-cut/");
    QDir().mkpath(folder);
    const QByteArray good(300, 'g');
    const QByteArray large(4096, 'n');
    Mervik::CMervikApp mervik;
    for (int i = 0; i < 400; ++i)
        mervik.m_strItems << QStringLiteral("项目%1").arg(i);
    Jastel::CJastelApp jastel;
    jastel.m_strExportFile = QString(3000, u'x');

    const struct
    {
        const char *name;
        std::function<bool(const QString &)> save;
    } writers[] = {
        {"the shared writer",
         [&](const QString &path) {
             PlugIn::SaveSettingsFile(path, [&] { return large; });
             return true;   // it reports nothing: the file tells
         }},
        {"Mervik's items",
         [&](const QString &path) {
             mervik.m_strItemsPath = path;
             return mervik.SaveItems();
         }},
        {"a text export's settings", [&](const QString &path) { return jastel.SaveSettings(path); }},
    };
    for (const auto &writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString path = folder + QStringLiteral("plugin.config");
        writeFile(path, good);
        {
            const FileSizeLimit limit(512);
            writer.save(path);
        }
        EXPECT_EQ(readFile(path), good);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("plugin.config")});
        // Without the limit the same save goes through.
        EXPECT_TRUE(writer.save(path));
        EXPECT_GT(readFile(path).size(), 512);
    }
}

} // namespace
