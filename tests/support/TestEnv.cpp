/*
 * Gives each test its own folders and prompter through a GoogleTest listener that fills two
 * globals before the test and empties them after it. The accessors read these globals, so they are
 * useful only while a test is running.
 */
#include "support/TestEnv.h"

#include "support/CScriptedPrompter.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<CScriptedPrompter> g_prompter;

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
        // A runtime folder has to be accessible to its owner alone.
        QFile::setPermissions(sub("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", sub("config").toUtf8());
        qputenv("HEMRA_HOME", sub("home").toUtf8());
        qputenv("XDG_RUNTIME_DIR", sub("runtime").toUtf8());
        g_prompter = std::make_unique<CScriptedPrompter>();
        CPrompter::setInstance(g_prompter.get());
    }
    void OnTestEnd(const testing::TestInfo &) override
    {
        // The global pointer is cleared before the prompter it refers to is destroyed.
        CPrompter::setInstance(nullptr);
        g_prompter.reset();
        g_dir.reset();
    }
};

} // namespace

namespace TestEnv {

QString root() { return g_dir ? g_dir->path() + "/" : QString(); }
QString programFolder() { return g_dir ? sub("home") : QString(); }
QString configFolder() { return g_dir ? sub("config") : QString(); }
// Must not be called outside a running test, when there is no prompter to refer to.
CScriptedPrompter &prompter() { return *g_prompter; }
QString fixture(const QString &name) { return QStringLiteral(HEMRA_SOURCE_DIR "/tests/fixtures/") + name; }

void install()
{
    // GoogleTest takes ownership of the listener and deletes it.
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

} // namespace TestEnv
