// The import tool as it is installed: copied into a program folder's "NetDevices/" and
// started there, it finds its libraries and shows its login dialog until it is closed.
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(IvrenImportProcess, StartsFromTheProgramFoldersPlugInFolder)
{
    const QString folder = TestEnv::programFolder() + QStringLiteral("NetDevices/");
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("ivrenimport");
    ASSERT_TRUE(QFile::copy(QStringLiteral(HEMRA_BINARY_DIR "/NetDevices/ivrenimport"), program));
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(program, {});
    ASSERT_TRUE(tool.waitForStarted(10000)) << qPrintable(tool.errorString());
    // Without a window to close it keeps waiting for its operator.
    EXPECT_FALSE(tool.waitForFinished(1500)) << tool.readAllStandardError().constData();
    EXPECT_EQ(tool.state(), QProcess::Running);
    tool.terminate();
    EXPECT_TRUE(tool.waitForFinished(10000));
}

} // namespace
