#include "ModuleHostFixture.h"

#include "app/ModuleCrashMarker.h"
#include "support/DeliberateCrash.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <unistd.h>

namespace {

// One start of the workstation in a child process of its own, in this test's folders.
struct ChildStart
{
    bool crashed = false;
    QStringList drivers;
    QStringList plugIns;
    QStringList messages;
};

ChildStart StartChild(const QByteArray &crashIn)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (crashIn.isEmpty()) {
        env.remove(QStringLiteral("HEMRA_FAKE_CRASH"));
    } else {
        env = EnvironmentForDeliberateCrash(env);
        env.insert(QStringLiteral("HEMRA_FAKE_CRASH"), QString::fromLatin1(crashIn));
    }
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(HEMRA_BINARY_DIR "/bin/hemra_module_child"), {});
    ChildStart result;
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000)) {
        ADD_FAILURE() << "the child did not run: " << child.errorString().toStdString();
        child.kill();
        child.waitForFinished();
        return result;
    }
    result.crashed = child.exitStatus() == QProcess::CrashExit;
    if (!result.crashed && child.exitCode() != 0)
        ADD_FAILURE() << "the start failed: " << child.readAllStandardError().toStdString();
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("driver ")))
            result.drivers << line.mid(7);
        else if (line.startsWith(QLatin1String("plug-in ")))
            result.plugIns << line.mid(8);
        else if (line.startsWith(QLatin1String("message ")))
            result.messages << line.mid(8);
    }
    return result;
}

class ModuleCrash : public ModuleHostFixture
{
protected:
    QStringList markers() const
    {
        return QDir(home()).entryList({ModuleCrashMarker::kMarkerName + QStringLiteral(".*")}, QDir::Files);
    }
};

} // namespace

// A plug-in that ends the start in its load, SetDBName or GetDesc is named at the next
// start, once, and skipped from then on, until its file changes.
TEST_F(ModuleCrash, APlugInThatEndedTheStartIsSkippedAndToldOnceUntilItChanges)
{
    const QString crashing = home() + QStringLiteral("NetDevices/fakeplugin_crash.so");
    installPlugIns({"fakeplugin_crash", "fakeplugin_minimal"});
    // The marker of an instance still running (this process) names a module it is loading
    // now, not one that ended a run: another instance started beside it loads that module.
    const QString live = home() + ModuleCrashMarker::kMarkerName + u'.' + QString::number(::getpid());
    QFile liveMarker(live);
    ASSERT_TRUE(liveMarker.open(QIODevice::WriteOnly));
    liveMarker.write(QStringLiteral("1 1 %1\n").arg(crashing).toUtf8());
    liveMarker.close();
    const ChildStart beside = StartChild(QByteArray());
    EXPECT_EQ(beside.plugIns, QStringList({QStringLiteral("崩溃"), QStringLiteral("最简")}));
    EXPECT_TRUE(beside.messages.isEmpty()) << beside.messages.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::remove(live));

    for (const char *call : {"load", "SetDBName", "GetDesc"}) {
        SCOPED_TRACE(call);
        installPlugIns({"fakeplugin_crash", "fakeplugin_minimal"});

        EXPECT_TRUE(StartChild(call).crashed);
        EXPECT_EQ(markers().size(), 1);

        const ChildStart second = StartChild(call);   // would end again if it were loaded
        EXPECT_FALSE(second.crashed);
        EXPECT_EQ(second.plugIns, QStringList{QStringLiteral("最简")});
        EXPECT_EQ(second.messages, QStringList{QStringLiteral("fakeplugin_crash.so 上次加载时使程序异常退出, 已跳过")});
        EXPECT_TRUE(markers().isEmpty());

        const ChildStart third = StartChild(call);
        EXPECT_FALSE(third.crashed);
        EXPECT_EQ(third.plugIns, QStringList{QStringLiteral("最简")});
        EXPECT_TRUE(third.messages.isEmpty()) << third.messages.join(u'\n').toStdString();

        // A new version of the module (here: a longer file) is tried again.
        QFile file(crashing);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(16, '\0'));
        file.close();
        const ChildStart changed = StartChild(QByteArray());
        EXPECT_FALSE(changed.crashed);
        EXPECT_EQ(changed.plugIns, QStringList({QStringLiteral("崩溃"), QStringLiteral("最简")}));
        EXPECT_TRUE(changed.messages.isEmpty()) << changed.messages.join(u'\n').toStdString();
    }
}

// A driver module that ends the start while it is loaded or first called is skipped in the
// same way.
TEST_F(ModuleCrash, ADriverModuleThatEndedTheStartIsSkippedAndToldOnce)
{
    for (const char *call : {"load", "SetCallbackMsg"}) {
        SCOPED_TRACE(call);
        installDrivers({"fakedriver_crash", "fakedriver_esr"});
        EXPECT_TRUE(StartChild(call).crashed);
        EXPECT_EQ(markers().size(), 1);

        const ChildStart second = StartChild(call);
        EXPECT_FALSE(second.crashed);
        EXPECT_EQ(second.drivers, QStringList{QStringLiteral("测试血沉仪")});
        EXPECT_EQ(second.messages, QStringList{QStringLiteral("fakedriver_crash.so 上次加载时使程序异常退出, 已跳过")});
        EXPECT_TRUE(markers().isEmpty());

        // Changed: tried again.
        QFile file(home() + QStringLiteral("Devices/fakedriver_crash.so"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(16, '\0'));
        file.close();
        const ChildStart changed = StartChild(QByteArray());
        EXPECT_EQ(changed.drivers, QStringList({QStringLiteral("崩溃仪"), QStringLiteral("测试血沉仪")}));
    }
}

// The process that left a marker is known by its id and its start time: once the id
// belongs to another process (here: this one), the marker names a module that ended its
// run. A marker of a process still running, this one's own included, is left alone.
TEST_F(ModuleCrash, AMarkerWhoseProcessIdWasReusedNamesTheModuleThatEndedTheRun)
{
    installPlugIns({"fakeplugin_crash", "fakeplugin_minimal"});
    const QString crashing = home() + QStringLiteral("NetDevices/fakeplugin_crash.so");
    const QString own = home() + ModuleCrashMarker::kMarkerName + u'.' + QString::number(::getpid());
    {
        ModuleCrashMarker marker(home());
        marker.Enter(crashing);
        const ChildStart beside = StartChild(QByteArray());
        EXPECT_EQ(beside.plugIns, QStringList({QStringLiteral("崩溃"), QStringLiteral("最简")}));
        EXPECT_TRUE(beside.messages.isEmpty()) << beside.messages.join(u'\n').toStdString();
        EXPECT_TRUE(QFile::exists(own));
        marker.Leave();
    }

    EXPECT_TRUE(StartChild("load").crashed);
    ASSERT_EQ(markers().size(), 1);
    ASSERT_TRUE(QFile::rename(home() + markers().first(), own));
    const ChildStart next = StartChild("load");
    EXPECT_FALSE(next.crashed);
    EXPECT_EQ(next.plugIns, QStringList{QStringLiteral("最简")});
    EXPECT_EQ(next.messages, QStringList{QStringLiteral("fakeplugin_crash.so 上次加载时使程序异常退出, 已跳过")});
    EXPECT_TRUE(markers().isEmpty());
}
