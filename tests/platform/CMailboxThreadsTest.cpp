/*
 * Checks that messages sent or posted from a std::thread are handled on the thread of the target
 * QObject, in order, and that a blocked sender is released. The test thread owns the Receiver and
 * plays the UI thread: a queued message is handled only when this thread processes events or
 * serves pending sends. A test that joins a worker waiting in a send must therefore do one of
 * these first, or else end the target or its mailbox.
 */
#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Received
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool onOwnThread;
};

// Records every message; answers a send with wParam + lParam.
class Receiver : public QObject
{
public:
    std::vector<Received> received;

protected:
    bool event(QEvent *e) override
    {
        if (auto *message = CMessageEvent::from(e)) {
            received.push_back({message->message(), message->wParam(), message->lParam(),
                                QThread::currentThread() == thread()});
            // The sum shows that both parameters arrived and that the answer travelled back, as in
            // 40 + 2 = 42.
            message->setResult(LRESULT(message->wParam()) + message->lParam());
            return true;
        }
        return QObject::event(e);
    }
};

// Runs this thread's events until the condition holds, giving up after five seconds so that a lost
// message fails the test instead of hanging it.
template <typename Done>
bool pumpUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

TEST(CMailbox, PostsFromAWorkerArriveInOrderOnTheTargetThread)
{
    Receiver receiver;
    auto box = CMailbox::of(&receiver);
    // Asking again for the same object must return the same mailbox, not a second one.
    EXPECT_EQ(CMailbox::of(&receiver), box);
    EXPECT_EQ(CMailbox::objectOf(box->handle()), &receiver);

    std::thread worker([box] {
        box->post(0x501, 7, -1);
        // All 64 bits of wParam and a lParam above 32 bits must survive the trip.
        PostMessage(box->handle(), 0x506, 0xFFFFFFFFFFFFFFFFull, 1ll << 40);
    });
    // A post does not wait for the handler, so joining before any event is processed cannot block.
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return receiver.received.size() == 2; }));
    EXPECT_EQ(receiver.received[0].message, 0x501u);
    EXPECT_EQ(receiver.received[0].lParam, -1);
    EXPECT_EQ(receiver.received[1].wParam, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(receiver.received[1].lParam, 1ll << 40);
    EXPECT_TRUE(receiver.received[1].onOwnThread);
    EXPECT_EQ(CMessageEvent::typeOf(0x501), QEvent::Type(QEvent::User + 0x501));
}

TEST(CMailbox, SendWaitsForTheHandlerAndReturnsItsResult)
{
    Receiver receiver;
    const HWND window = CMailbox::handleOf(&receiver);

    // From the target's own thread the handler runs at once.
    EXPECT_EQ(SendMessage(window, 0x509, 40, 2), 42);
    ASSERT_EQ(receiver.received.size(), 1u);

    std::atomic<LRESULT> result {-1};
    std::thread worker([&] { result = SendMessage(window, 0x50D, 100, 23); });
    // Events must run before the join, because the worker stays in SendMessage until this thread
    // handles the message. The start value -1 cannot be mistaken for the answer, 123.
    ASSERT_TRUE(pumpUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, 123);
    ASSERT_EQ(receiver.received.size(), 2u);
    EXPECT_TRUE(receiver.received[1].onOwnThread);
}

TEST(CMailbox, MessagesAfterTheTargetIsGoneAreDropped)
{
    auto receiver = std::make_unique<Receiver>();
    auto box = CMailbox::of(receiver.get());
    const HWND window = box->handle();
    box->post(0x501);   // still queued when the target goes
    EXPECT_TRUE(IsWindow(window));
    // The box and the handle are both used after this, so the mailbox has to outlive its target
    // and report itself closed.
    receiver.reset();

    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(box->post(0x501));
    EXPECT_EQ(box->send(0x501, 1, 1), 0);
    EXPECT_EQ(PostMessage(window, 0x501, 0, 0), 0);
    EXPECT_EQ(SendMessage(window, 0x501, 1, 1), 0);
    EXPECT_EQ(SendMessage(nullptr, 0x501, 1, 1), 0);
    EXPECT_EQ(CMailbox::objectOf(window), nullptr);
    QCoreApplication::processEvents();   // the queued post must not reach freed memory
}

TEST(CMailbox, AWaitingSenderIsReleasedWhenTheTargetGoesOrTheMailboxCloses)
{
    // The first pass destroys the target, the second closes the mailbox while the target lives on.
    for (bool destroy : {true, false}) {
        auto receiver = std::make_unique<Receiver>();
        auto box = CMailbox::of(receiver.get());
        std::atomic<bool> started {false};
        std::atomic<LRESULT> result {-1};
        std::thread worker([&] {
            started = true;
            result = box->send(0x509, 5, 5);
        });
        while (!started)
            QThread::yieldCurrentThread();
        QThread::msleep(20);   // let the send queue itself; either order must end with 0
        if (destroy)
            receiver.reset();
        else
            box->close();
        worker.join();   // hangs if the sender is never released
        EXPECT_EQ(result, 0) << "destroy=" << destroy;
        QCoreApplication::processEvents();
        // After a close the receiver still exists, so it can show that the abandoned send was
        // never delivered.
        if (receiver) {
            EXPECT_TRUE(receiver->received.empty());
        }
    }
}

TEST(CMailbox, AThreadWaitingForASenderCanServeItsSend)
{
    // The UI thread joins a monitor thread that is blocked in a send to the UI thread:
    // serving pending sends in the wait loop avoids the deadlock without an event loop.
    Receiver receiver;
    auto box = CMailbox::of(&receiver);
    std::atomic<bool> finished {false};
    std::thread monitor([&] {
        box->send(0x509, 1, 2);
        finished = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!finished && timer.elapsed() < 5000) {
        // No events are processed in this loop, so this call alone can release the monitor.
        CMailbox::dispatchPendingSends();
        QThread::msleep(1);
    }
    monitor.join();
    ASSERT_TRUE(finished);
    ASSERT_EQ(receiver.received.size(), 1u);
    QCoreApplication::processEvents();   // the queued delivery finds the send served
    EXPECT_EQ(receiver.received.size(), 1u);
}
