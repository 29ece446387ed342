// Lock orders of the bus connection's locks under the suppression list of scripts/test-tsan.
// Two threads, one after the other, so nothing can really hang; the checker still sees the
// orders and must report a cycle between a command lock and a mutex of ours, also where the
// command lock was taken beside another of its rank. The gated orders of the fluidics locks
// (the document's list against the initialisation's) are no cycle and must pass silently,
// also once a child process has been started.
#include "analyser/BusOptions.h"
#include "analyser/CCmd485.h"
#include "document/CommandLocks.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

void oneAfterTheOther(const std::function<void()> &first, const std::function<void()> &second)
{
    std::thread(first).join();
    std::thread(second).join();
}

} // namespace

int main(int argc, char **argv)
{
    const char *probe = argc > 1 ? argv[1] : "";
    if (std::strcmp(probe, "Child") == 0)
        return 0;
    QCoreApplication app(argc, argv);
    CCmd485 cmd(BusOptions{});
    std::mutex other;   // guards nothing: only its order against the command locks counts

    if (std::strcmp(probe, "CommandLocksAgainstAMutex") == 0) {
        oneAfterTheOther(
            [&] {
                CommandLocks locks(cmd);
                std::lock_guard inner(other);
            },
            [&] {
                std::lock_guard outer(other);
                std::lock_guard wash(cmd.lockWash);
            });
    } else if (std::strcmp(probe, "GatedFluidicsAgainstAMutex") == 0) {
        oneAfterTheOther(
            [&] {
                std::lock_guard outer(other);
                std::lock_guard arm(cmd.lockArm);
                std::lock_guard wash(cmd.lockWash);
                std::lock_guard fill(cmd.lockFill);
            },
            [&] {
                std::lock_guard fill(cmd.lockFill);
                std::lock_guard inner(other);
            });
    } else if (std::strcmp(probe, "GatedFluidicsOrders") == 0
               || std::strcmp(probe, "GatedFluidicsOrdersAfterAChild") == 0) {
        if (std::strcmp(probe, "GatedFluidicsOrdersAfterAChild") == 0) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("Child")});
            if (!child.waitForFinished() || child.exitCode() != 0) {
                std::fprintf(stderr, "the child process did not run\n");
                return 1;
            }
        }
        oneAfterTheOther(
            [&] { CommandLocks locks(cmd); },
            [&] {
                std::lock_guard arm(cmd.lockArm);
                std::lock_guard test(cmd.lockTest);
                std::lock_guard fill(cmd.lockFill);
                std::lock_guard syringe(cmd.lockSyringe);
                std::lock_guard wash(cmd.lockWash);
            });
    } else {
        std::fprintf(stderr,
                     "usage: %s CommandLocksAgainstAMutex|GatedFluidicsAgainstAMutex|GatedFluidicsOrders"
                     "|GatedFluidicsOrdersAfterAChild\n",
                     argv[0]);
        return 2;
    }
    return 0;
}
