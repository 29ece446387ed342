#include "platform/CMailbox.h"

#include "platform/CMessageEvent.h"
#include "platform/TsanHandOver.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <unordered_map>
#include <vector>

Q_LOGGING_CATEGORY(lcMessages, "hemra.messages")

// One send from another thread, waiting for the target's thread. Exactly one of the
// queued delivery, dispatchPendingSends() and close() claims it and completes it.
struct CMailbox::Pending
{
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    const CMailbox *owner = nullptr;
    std::weak_ptr<CMailbox> box;
    QThread *thread = nullptr;
    std::atomic<bool> claimed {false};

    std::mutex mutex;   // guards done and result
    std::condition_variable doneChanged;
    bool done = false;
    LRESULT result = 0;

    bool claim() { return !claimed.exchange(true); }
    void complete(LRESULT value)
    {
        std::lock_guard lock(mutex);
        result = value;
        done = true;
        doneChanged.notify_all();
    }
    LRESULT wait()
    {
        std::unique_lock lock(mutex);
        doneChanged.wait(lock, [this] { return done; });
        return result;
    }
};

namespace {

// Guards the handle and object maps.
std::mutex g_registryMutex;
std::unordered_map<quintptr, std::weak_ptr<CMailbox>> g_byHandle;
QHash<const QObject *, std::weak_ptr<CMailbox>> g_byObject;
quintptr g_nextHandle = 0x10000;

// Guards the list of sends that wait for their target's thread.
std::mutex g_pendingMutex;
std::vector<std::shared_ptr<CMailbox::Pending>> g_pending;

void forget(const std::shared_ptr<CMailbox::Pending> &pending)
{
    std::lock_guard lock(g_pendingMutex);
    g_pending.erase(std::remove(g_pending.begin(), g_pending.end(), pending), g_pending.end());
}

bool validMessage(UINT message)
{
    if (message <= CMessageEvent::kMaxMessage)
        return true;
    qCWarning(lcMessages) << "message number out of range:" << Qt::hex << message;
    return false;
}

} // namespace

namespace {

const QEvent::Type kSendEvent = QEvent::Type(QEvent::registerEventType());

// A send from another thread on its way to the target's thread. Made and released by the
// sender, acquired by whoever touches it next: the hand-over passes Qt's event queue.
class SendEvent : public QEvent
{
public:
    explicit SendEvent(std::shared_ptr<CMailbox::Pending> pending)
        : QEvent(kSendEvent), m_pending(std::move(pending)) {}
    // Discarded unrun (the target was destroyed first): the sender gets 0.
    ~SendEvent() override
    {
        TsanAcquire(this);
        if (m_pending && m_pending->claim())
            m_pending->complete(0);
    }
    std::shared_ptr<CMailbox::Pending> take() { return std::move(m_pending); }

private:
    std::shared_ptr<CMailbox::Pending> m_pending;
};

} // namespace

// Lives on the target's thread as its event filter: runs the sends posted to the target
// before the target itself sees any event of theirs.
class CMailbox::SendRunner : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        TsanAcquire(event);
        if (event->type() != kSendEvent)
            return false;
        auto *send = dynamic_cast<SendEvent *>(event);
        if (!send)
            return false;
        const std::shared_ptr<Pending> pending = send->take();
        if (pending->claim())
            runClaimed(pending);
        return true;
    }
};

CMailbox::CMailbox(QObject *target, HWND handle)
    : m_handle(handle), m_target(target)
{
}

CMailbox::~CMailbox() = default;

std::shared_ptr<CMailbox> CMailbox::of(QObject *target)
{
    Q_ASSERT(target);
    std::lock_guard lock(g_registryMutex);
    if (auto found = g_byObject.value(target).lock())
        return found;
    const HWND handle = reinterpret_cast<HWND>(g_nextHandle++);
    std::shared_ptr<CMailbox> box(new CMailbox(target, handle));
    g_byObject.insert(target, box);
    g_byHandle[reinterpret_cast<quintptr>(handle)] = box;
    // No parent: it is made on the caller's thread and then given to the target's.
    auto *runner = new SendRunner;
    runner->moveToThread(target->thread());
    target->installEventFilter(runner);
    // The connection keeps the mailbox (and so the handle) alive as long as the target.
    QObject::connect(target, &QObject::destroyed, [box, runner] {
        box->close();
        delete runner;
    });
    return box;
}

std::shared_ptr<CMailbox> CMailbox::fromHandle(HWND handle)
{
    std::lock_guard lock(g_registryMutex);
    const auto it = g_byHandle.find(reinterpret_cast<quintptr>(handle));
    return it == g_byHandle.end() ? nullptr : it->second.lock();
}

HWND CMailbox::handleOf(QObject *target)
{
    return target ? of(target)->handle() : nullptr;
}

QObject *CMailbox::objectOf(HWND handle)
{
    const auto box = fromHandle(handle);
    if (!box)
        return nullptr;
    std::lock_guard lock(box->m_mutex);
    return box->m_target;
}

bool CMailbox::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_target != nullptr;
}

bool CMailbox::post(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!validMessage(message))
        return false;
    std::lock_guard lock(m_mutex);
    if (!m_target)
        return false;
    // Under the lock: the target cannot finish its destruction meanwhile, and Qt drops
    // the events still queued for it when it does.
    auto *event = new CMessageEvent(message, wParam, lParam);
    TsanRelease(event);   // acquired by CMessageEvent::from on the target's thread
    TsanQtInternals postedList;
    QCoreApplication::postEvent(m_target, event);
    return true;
}

LRESULT CMailbox::send(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!validMessage(message))
        return 0;
    std::unique_lock lock(m_mutex);
    if (!m_target)
        return 0;
    if (m_target->thread() == QThread::currentThread()) {
        QObject *target = m_target;
        lock.unlock();
        CMessageEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(target, &event);
        return event.result();
    }

    auto pending = std::make_shared<Pending>();
    pending->message = message;
    pending->wParam = wParam;
    pending->lParam = lParam;
    pending->owner = this;
    pending->box = weak_from_this();
    pending->thread = m_target->thread();
    {
        std::lock_guard pendingLock(g_pendingMutex);
        g_pending.push_back(pending);
    }
    auto *event = new SendEvent(pending);
    TsanRelease(event);
    {
        TsanQtInternals postedList;
        QCoreApplication::postEvent(m_target, event);
    }
    lock.unlock();

    const LRESULT result = pending->wait();
    forget(pending);
    return result;
}

void CMailbox::runClaimed(const std::shared_ptr<Pending> &pending)
{
    if (auto box = pending->box.lock())
        box->run(pending);
    else
        pending->complete(0);
}

// Delivers a claimed send on the target's thread.
void CMailbox::run(const std::shared_ptr<Pending> &pending)
{
    QObject *target = nullptr;
    {
        std::lock_guard lock(m_mutex);
        target = m_target;
    }
    if (!target) {
        pending->complete(0);
        return;
    }
    CMessageEvent event(pending->message, pending->wParam, pending->lParam);
    QCoreApplication::sendEvent(target, &event);
    pending->complete(event.result());
}

int CMailbox::dispatchPendingSends()
{
    std::vector<std::shared_ptr<Pending>> mine;
    {
        std::lock_guard lock(g_pendingMutex);
        for (const auto &pending : g_pending) {
            if (pending->thread == QThread::currentThread())
                mine.push_back(pending);
        }
    }
    int ran = 0;
    for (const auto &pending : mine) {
        if (!pending->claim())
            continue;
        runClaimed(pending);
        ++ran;
    }
    return ran;
}

void CMailbox::close()
{
    const QObject *target = nullptr;
    {
        std::lock_guard lock(m_mutex);
        target = m_target;
        m_target = nullptr;
    }
    if (target) {
        std::lock_guard lock(g_registryMutex);
        g_byHandle.erase(reinterpret_cast<quintptr>(m_handle));
        if (g_byObject.value(target).lock().get() == this)
            g_byObject.remove(target);
    }
    std::vector<std::shared_ptr<Pending>> waiting;
    {
        std::lock_guard lock(g_pendingMutex);
        for (const auto &pending : g_pending) {
            if (pending->owner == this)
                waiting.push_back(pending);
        }
    }
    for (const auto &pending : waiting) {
        if (pending->claim())
            pending->complete(0);
    }
}
