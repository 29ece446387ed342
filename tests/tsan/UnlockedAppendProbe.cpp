// Two of our threads append to one Qt container without a lock. The ThreadSanitizer tree runs
// this under the suppression list of scripts/test-tsan and expects a data race report: a list
// entry that hides our own races on Qt's containers fails the test.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The second thread appends once the first is done, ordered only by a relaxed flag: nothing
// the checker counts as synchronisation, and no real overlap to corrupt the heap first.
template<typename Container>
void appendUnlocked(Container &target, const Container &chunk, const Container &large)
{
    std::atomic<bool> firstDone {false};
    std::thread first([&] {
        for (int i = 0; i < 100; ++i)
            target.append(chunk);
        firstDone.store(true, std::memory_order_relaxed);
    });
    std::thread second([&] {
        while (!firstDone.load(std::memory_order_relaxed))
            std::this_thread::yield();
        target.append(large);   // grows the buffer the first thread filled
    });
    first.join();
    second.join();
}

} // namespace

int main(int argc, char **argv)
{
    const char *container = argc > 1 ? argv[1] : "";
    if (std::strcmp(container, "QByteArray") == 0) {
        QByteArray bytes;
        appendUnlocked(bytes, QByteArray("0123456789"), QByteArray(1 << 16, 'x'));
    } else if (std::strcmp(container, "QString") == 0) {
        QString text;
        appendUnlocked(text, QStringLiteral("0123456789"), QString(1 << 16, u'x'));
    } else {
        std::fprintf(stderr, "usage: %s QByteArray|QString\n", argv[0]);
        return 2;
    }
    return 0;
}
