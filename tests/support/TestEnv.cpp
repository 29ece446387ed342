#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

QString sub(const char *name)
{
    return g_dir->path() + "/" + name + "/";
}

class Listener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override
    {
        g_dir = std::make_unique<QTemporaryDir>();
        for (const char *name : {"config", "home", "runtime"})
            QDir().mkpath(sub(name));
        QFile::setPermissions(sub("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", sub("config").toUtf8());
        qputenv("HEMRA_HOME", sub("home").toUtf8());
        qputenv("XDG_RUNTIME_DIR", sub("runtime").toUtf8());
    }
    void OnTestEnd(const testing::TestInfo &) override { g_dir.reset(); }
};

} // namespace

namespace TestEnv {

QString root() { return g_dir ? g_dir->path() + "/" : QString(); }
QString programFolder() { return g_dir ? sub("home") : QString(); }
QString configFolder() { return g_dir ? sub("config") : QString(); }
QString fixture(const QString &name) { return QStringLiteral(HEMRA_SOURCE_DIR "/tests/fixtures/") + name; }

void install()
{
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

} // namespace TestEnv
