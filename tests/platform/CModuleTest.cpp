#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"
#include "platform/CModule.h"
#include "platform/ModuleFolder.h"
#include "platform/ModuleSelf.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

namespace {

constexpr QFile::Permissions kOwnerFolder = kOwnerOnly;
constexpr QFile::Permissions kModuleFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// A folder below the test's own with the given mode (a QFile mode; sticky via chmod).
QString makeFolder(const QString &path, QFile::Permissions mode, bool sticky = false)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, mode);
    if (sticky) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        ::chmod(QFile::encodeName(path).constData(), (info.st_mode & 07777) | S_ISVTX);
    }
    return path + u'/';
}

struct stat Stat(uid_t owner, mode_t mode)
{
    struct stat info {};
    info.st_uid = owner;
    info.st_mode = mode;
    return info;
}

} // namespace

// Links cannot lead a module folder to code that others may change: the file a link
// resolves to and every folder above it are checked, not only the link's own folder.
TEST(ModuleFolder, RefusesModulesReachedThroughLinksIntoFoldersOthersMayWrite)
{
    const QString root = TestEnv::root();
    const QString groupWritable = makeFolder(root + "group", kOwnerFolder | QFile::WriteGroup);
    const QString worldWritable = makeFolder(root + "world", kOwnerFolder | QFile::WriteGroup | QFile::WriteOther);
    const QString sticky = makeFolder(root + "sticky", kOwnerFolder | QFile::WriteGroup | QFile::WriteOther, true);
    const QString inner = makeFolder(worldWritable + "inner", kOwnerFolder);
    const QString plain = makeFolder(root + "plain", kOwnerFolder);
    for (const QString &folder : {groupWritable, sticky, inner, plain})
        install("testmodule_complete.so", folder, "m.so", kModuleFile);

    const QString devices = makeFolder(root + "Devices", kOwnerFolder);
    QFile::link(groupWritable + "m.so", devices + "a.so");
    QFile::link(inner + "m.so", devices + "b.so");
    QFile::link(sticky + "m.so", devices + "c.so");
    QFile::link(plain + "m.so", devices + "d.so");

    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    QStringList refused;
    EXPECT_EQ(ModuleFolder::scan(devices, &refused), (QStringList{devices + "c.so", devices + "d.so"}));
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused[0].startsWith(devices + "a.so")) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains("writable by other users")) << refused[0].toStdString();
    EXPECT_TRUE(refused[1].startsWith(devices + "b.so")) << refused[1].toStdString();
    EXPECT_EQ(g_log.size(), 2);

    // "Devices" itself a link to a folder whose parent others may write.
    QFile::link(inner, root + "LinkedDevices");
    QFile::link(plain, root + "GoodLink");
    refused.clear();
    EXPECT_TRUE(ModuleFolder::scan(root + "LinkedDevices/", &refused).isEmpty());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(root + "world")) << refused[0].toStdString();
    EXPECT_EQ(ModuleFolder::scan(root + "GoodLink/"), QStringList{QDir(root + "GoodLink").absoluteFilePath("m.so")});
    qInstallMessageHandler(previous);

    // The loader asks the same question, on the descriptor it loads from.
    CModule module;
    QString error;
    EXPECT_FALSE(module.openTrusted(devices + "a.so", &error));
    EXPECT_TRUE(error.contains(devices + "a.so")) << error.toStdString();
    EXPECT_FALSE(module.isOpen());
    ASSERT_TRUE(module.openTrusted(devices + "d.so", &error)) << error.toStdString();
    const char *(*desc)() = nullptr;
    ASSERT_TRUE(module.require("GetDevDesc", desc));
    EXPECT_STREQ(desc(), "测试模块");
}

namespace {

// Hands a link to another user, as a link another user made would be (only root can).
void giveToAnotherUser(const QString &link)
{
    if (::geteuid() == 0) {
        EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    }
}

// The folder the C library was loaded from: a system library folder.
QString systemLibraryFolder()
{
    Dl_info info {};
    EXPECT_NE(::dladdr(reinterpret_cast<void *>(&::printf), &info), 0);
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
}

} // namespace

// Another user cannot choose what is loaded: the scanned folder itself must be writable by
// no one else, and every link met on the way to it or to a module must lie in such a
// folder, whatever it points at. A sticky folder may still stand above the scanned one.
TEST(ModuleFolder, RefusesLinksAndScannedFoldersOthersMayWrite)
{
    const QString root = TestEnv::root();
    const QString plain = makeFolder(root + "plain", kOwnerFolder);
    install("testmodule_complete.so", plain, "m.so", kModuleFile);
    const QString sticky = makeFolder(root + "sticky", kOwnerFolder | QFile::WriteGroup | QFile::WriteOther, true);
    const QString group = makeFolder(root + "group", kOwnerFolder | QFile::WriteGroup);

    // Another user's link in a sticky folder, pointed at the system library folder.
    const QString system = systemLibraryFolder();
    ASSERT_FALSE(ModuleFolder::scan(system).isEmpty()) << system.toStdString();
    ASSERT_TRUE(QFile::link(system, sticky + "Devices"));
    giveToAnotherUser(sticky + "Devices");
    QStringList refused;
    EXPECT_TRUE(ModuleFolder::scan(sticky + "Devices", &refused).isEmpty());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(sticky + "Devices is a link in " + root + "sticky")) << refused[0].toStdString();

    // The scanned folder sticky and writable by all: anyone may add modules or links.
    const QString open = makeFolder(root + "open", kOwnerFolder | QFile::WriteGroup | QFile::WriteOther, true);
    install("testmodule_complete.so", open, "own.so", kModuleFile);
    refused.clear();
    EXPECT_TRUE(ModuleFolder::scan(open, &refused).isEmpty());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains("writable by other users (mode 1777)")) << refused[0].toStdString();
    EXPECT_FALSE(ModuleFolder::isTrusted(open + "own.so"));   // nor is a module named in it

    // A link in a folder others may write leads to a trusted folder: still refused.
    ASSERT_TRUE(QFile::link(plain, group + "dev"));
    refused.clear();
    EXPECT_TRUE(ModuleFolder::scan(group + "dev", &refused).isEmpty());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(root + "group is writable by other users")) << refused[0].toStdString();

    // A chain whose second link lies in the sticky folder, and a loop; a relative link
    // climbing out of the scanned folder through trusted folders is followed.
    const QString devices = makeFolder(root + "Devices", kOwnerFolder);
    ASSERT_TRUE(QFile::link(plain + "m.so", sticky + "hop"));
    ASSERT_TRUE(QFile::link(sticky + "hop", devices + "chain.so"));
    ASSERT_TRUE(QFile::link(devices + "loop2.so", devices + "loop1.so"));
    ASSERT_TRUE(QFile::link(devices + "loop1.so", devices + "loop2.so"));
    ASSERT_EQ(::symlink("../plain/./m.so", QFile::encodeName(devices + "relative.so").constData()), 0);
    refused.clear();
    EXPECT_EQ(ModuleFolder::scan(devices, &refused), QStringList{devices + "relative.so"});
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(sticky + "hop is a link in " + root + "sticky")) << refused[0].toStdString();
    QString why;
    EXPECT_FALSE(ModuleFolder::isTrusted(devices + "loop1.so", &why));
    EXPECT_TRUE(why.contains("too many links")) << why.toStdString();

    // A sticky folder above the scanned one, as /tmp is, is no reason to refuse.
    const QString below = makeFolder(sticky + "own", kOwnerFolder);
    install("testmodule_complete.so", below, "m.so", kModuleFile);
    EXPECT_EQ(ModuleFolder::scan(below), QStringList{below + "m.so"});

    // The loader asks the same question.
    CModule module;
    QString error;
    EXPECT_FALSE(module.openTrusted(devices + "chain.so", &error));
    EXPECT_TRUE(error.contains("is a link in")) << error.toStdString();
    EXPECT_FALSE(module.openTrusted(open + "own.so", &error));
    ASSERT_TRUE(module.openTrusted(devices + "relative.so", &error)) << error.toStdString();
}

// The decision for owners the tests cannot be: another user's file or folder is refused
// whatever its mode; root's and the operator's pass unless others may write them, and a
// folder others may write passes only when it is sticky and stands above the folder that
// holds the modules or a link.
TEST(ModuleFolder, DecidesOnOwnerAndModeOfEachComponent)
{
    const uid_t self = 1000;
    using ModuleFolder::Stand;
    struct Case
    {
        uid_t owner;
        mode_t mode;
        Stand stand;
        bool trusted;
        const char *reason;
    };
    const Case cases[] = {
        {self, S_IFREG | 0644, Stand::Above, true, ""},
        {0, S_IFREG | 0755, Stand::Above, true, ""},
        {1001, S_IFREG | 0644, Stand::Above, false, "another user"},
        {1001, S_IFDIR | 0755, Stand::Above, false, "another user"},
        {1001, S_IFDIR | 01777, Stand::Above, false, "another user"},
        {self, S_IFREG | 0664, Stand::Above, false, "writable"},
        {self, S_IFREG | 01666, Stand::Above, false, "writable"},   // sticky means nothing on a file
        {self, S_IFDIR | 0775, Stand::Above, false, "writable"},
        {0, S_IFDIR | 0777, Stand::Above, false, "writable"},
        {0, S_IFDIR | 01777, Stand::Above, true, ""},                // /tmp
        {self, S_IFDIR | 01770, Stand::Above, true, ""},
        {self, S_IFDIR | 0700, Stand::Above, true, ""},
        {0, S_IFDIR | 01777, Stand::Holding, false, "writable"},     // /tmp holding a link
        {self, S_IFDIR | 01770, Stand::Holding, false, "writable"},
        {1001, S_IFDIR | 0755, Stand::Holding, false, "another user"},
        {self, S_IFDIR | 0755, Stand::Holding, true, ""},
        {0, S_IFDIR | 0755, Stand::Holding, true, ""},
    };
    for (const Case &c : cases) {
        QString why;
        EXPECT_EQ(ModuleFolder::isTrustedStat(Stat(c.owner, c.mode), self, &why, c.stand), c.trusted)
            << c.owner << " " << std::oct << c.mode << " " << int(c.stand);
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
}

// Modules loaded one after the other through descriptors of the same number stay apart,
// and each still finds its own file.
TEST(CModule, ModulesLoadedThroughTheirDescriptorsStayApart)
{
    const QString folder = makeFolder(TestEnv::root() + "Mods", kOwnerFolder);
    install("testmodule_complete.so", folder, "first.so", kModuleFile);
    install("testmodule_incomplete.so", folder, "second.so", kModuleFile);
    const char *(*desc)() = nullptr;
    {
        CModule first;
        ASSERT_TRUE(first.openTrusted(folder + "first.so", nullptr, true));
        ASSERT_TRUE(first.require("GetDevDesc", desc));
        EXPECT_STREQ(desc(), "测试模块");
    }
    CModule second;
    ASSERT_TRUE(second.openTrusted(folder + "second.so", nullptr, true));
    ASSERT_TRUE(second.require("GetDevDesc", desc));
    EXPECT_STREQ(desc(), "缺少导出");
    EXPECT_EQ(ModuleFileOf(reinterpret_cast<const void *>(desc)), folder + "second.so");
}
