#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"
#include "platform/CModule.h"
#include "platform/ModuleFolder.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

const QString kModules = QStringLiteral(HEMRA_BINARY_DIR "/testmodules/");

// Copies a test module into folder with the given mode.
QString install(const QString &module, const QString &folder, const QString &name,
                QFile::Permissions mode)
{
    const QString target = folder + name;
    EXPECT_TRUE(QFile::copy(kModules + module, target));
    QFile::setPermissions(target, mode);
    return target;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

QStringList g_log;
void collect(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (QByteArray(context.category) == "hemra.modules")
        g_log << text;
}

class Host : public QObject
{
public:
    std::atomic<int> sample {0};
    bool event(QEvent *e) override
    {
        if (auto *message = CMessageEvent::from(e); message && message->message() == 0x509) {
            sample = int(message->wParam());
            message->setResult(message->lParam() * 2);
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(CModule, LoadsACompleteModuleThatReachesTheHostThroughItsHandle)
{
    CModule module(kModules + "testmodule_complete.so");
    ASSERT_TRUE(module.isOpen()) << module.errorString().toStdString();

    using SetCallbackMsg = void(HWND, UINT);
    using SendResult = LRESULT(int, int);
    using GetDevDesc = const char *();
    using GetType = int();
    SetCallbackMsg *setCallback = nullptr;
    SendResult *sendResult = nullptr;
    GetDevDesc *desc = nullptr;
    GetType *type = nullptr;
    ASSERT_TRUE(module.require("SetCallbackMsg", setCallback));
    ASSERT_TRUE(module.require("SendResult", sendResult));
    ASSERT_TRUE(module.require("GetDevDesc", desc));
    EXPECT_FALSE(module.optional("GetType", type));
    EXPECT_EQ(type, nullptr);
    EXPECT_STREQ(desc(), "测试模块");

    Host host;
    setCallback(CMailbox::handleOf(&host), 0x509);
    std::atomic<LRESULT> answer {0};
    std::thread monitor([&] { answer = sendResult(17, 21); });
    QElapsedTimer timer;
    timer.start();
    while (answer == 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    CMailbox::of(&host)->close();   // never leave the monitor blocked, even on failure
    monitor.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(host.sample, 17);
}

TEST(CModule, FailuresNameTheMissingFileOrExport)
{
    CModule module;
    QString error;
    ASSERT_TRUE(module.open(kModules + "testmodule_incomplete.so", &error));
    void (*setCallback)(HWND, UINT) = nullptr;
    EXPECT_FALSE(module.require("SetCallbackMsg", setCallback, &error));
    EXPECT_TRUE(error.contains("\"SetCallbackMsg\"")) << error.toStdString();
    EXPECT_TRUE(error.contains("testmodule_incomplete.so")) << error.toStdString();

    CModule moved(std::move(module));
    EXPECT_FALSE(module.isOpen());
    EXPECT_TRUE(moved.isOpen());

    EXPECT_FALSE(moved.open(TestEnv::root() + "missing.so", &error));
    EXPECT_FALSE(moved.isOpen());
    EXPECT_TRUE(error.contains("missing.so")) << error.toStdString();
}

TEST(ModuleFolder, SkipsModulesAndFoldersOthersMayWrite)
{
    const QString folder = TestEnv::root() + "Devices/";
    QDir().mkpath(folder);
    QFile::setPermissions(folder, kOwnerOnly);
    const QString good = install("testmodule_complete.so", folder, "b.so", kOwnerOnly);
    install("testmodule_incomplete.so", folder, "a.so", kOwnerOnly & ~QFile::ExeOther);
    const QString writable = install("testmodule_complete.so", folder, "c.so", kOwnerOnly | QFile::WriteGroup);
    install("testmodule_complete.so", folder, "d.so.txt", kOwnerOnly);
    QFile::link(writable, folder + "e.so");   // a link to a writable file is no better

    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    EXPECT_EQ(ModuleFolder::scan(folder), (QStringList{folder + "a.so", good}));
    ASSERT_EQ(g_log.size(), 2);
    EXPECT_TRUE(g_log[0].contains("c.so"));
    EXPECT_TRUE(g_log[1].contains("e.so"));

    g_log.clear();
    QFile::setPermissions(folder, kOwnerOnly | QFile::WriteOther);
    EXPECT_TRUE(ModuleFolder::scan(folder).isEmpty());
    EXPECT_EQ(g_log.size(), 1);
    qInstallMessageHandler(previous);

    EXPECT_TRUE(ModuleFolder::scan(TestEnv::root() + "NoSuchFolder/").isEmpty());
}
