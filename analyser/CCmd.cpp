/*
 * Takes positions through mixing, sampling, testing and cleaning as a state machine on the UI
 * thread, while workers measure and report back by posted messages. Enqueue sets state 2 and calls
 * Mix; OnMixed takes state 3 to 4, OnSampleAdded sets 5 and starts the test worker, OnTestDone
 * sets 6 and cleans, and OnCleaned releases the position and calls GoOn for the next. Error
 * reports and test questions wait in two lists under one mutex until ShowPendingBoxes shows them
 * singly. Shutdown has to end the workers before a derived object is destroyed.
 */
#include "analyser/CCmd.h"

#include "analyser/AnalyserLog.h"
#include "analyser/CCmdWnd.h"
#include "analyser/CUserException.h"
#include "analyser/CException.h"
#include "analyser/COverflowException.h"
#include "analyser/CQueue.h"
#include "analyser/ICmdDocument.h"
#include "model/ModelTable.h"
#include "platform/CMailbox.h"
#include "platform/Clock.h"
#include "platform/CPrompter.h"

#include <QThread>
#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

namespace {

// Samples finished within this time of their predecessor count as a series.
constexpr quint32 SeriesGapMs = 1800000;

} // namespace

// The test worker's question while it waits for the UI thread's answer.
struct CCmd::Question
{
    QString text;
    std::mutex mutex;                 // guards answer
    std::condition_variable_any answered;
    // 0 means not answered yet; the waiting worker tests for it, and the button codes stored here
    // are non-zero.
    int answer = 0;
};

CCmd::CCmd(bool demo) : pWnd(std::make_unique<CCmdWnd>(this)), bDemo(demo)
{
    // Workers post through this shared pointer, so they need not touch pWnd, which belongs to the
    // UI thread.
    m_mailbox = pWnd->Mailbox();
}

CCmd::~CCmd()
{
    // The owner has called Shutdown; this only makes sure no worker outlives the object.
    Shutdown();
    // A window living on another thread is left to that thread's event loop to delete; otherwise
    // the unique_ptr deletes it here.
    if (pWnd && pWnd->thread() != QThread::currentThread())
        pWnd.release()->deleteLater();
}

// --- workers ------------------------------------------------------------------------

bool CCmd::StartWorker(std::function<void(std::stop_token)> body)
{
    // Held until the new worker is in the list: Shutdown then either finds it there or has already
    // set the flag that refuses it.
    std::lock_guard guard(m_workersMutex);
    if (m_shuttingDown)
        return false;
    // Finished workers are joined (at once) and dropped.
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        // The flag is set as the worker's last step, so this join does not wait for a body still
        // at work.
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
    // Shared by the thread and its list entry, because the thread may finish before the entry is
    // made.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([body = std::move(body), done](std::stop_token stop) {
        // Nothing may reach std::terminate: every exception ends the worker here.
        try {
            body(stop);
        } catch (const CException &e) {
            qCInfo(lcAnalyser).noquote() << "worker ended by an exception:" << e.ErrorMessage();
        } catch (const std::exception &e) {
            qCWarning(lcAnalyser).noquote() << "worker ended by an exception:" << e.what();
        } catch (...) {
            qCWarning(lcAnalyser) << "worker ended by an unknown exception";
        }
        // Placed after the handlers so that a worker ended by an exception is also dropped from
        // the list by the next start.
        done->store(true);
    });
    m_workers.push_back(Worker{std::move(thread), std::move(done)});
    return true;
}

void CCmd::Shutdown()
{
    // The list is taken out under the lock and joined without it, so a worker calling StartWorker
    // meanwhile is refused instead of blocking the join. A second call finds the list empty.
    std::list<Worker> workers;
    {
        std::lock_guard guard(m_workersMutex);
        m_shuttingDown = true;
        workers.swap(m_workers);
    }
    for (Worker &w : workers)
        w.thread.request_stop();   // also ends a question's wait
    m_mailbox->close();
    if (pWnd && pWnd->thread() == QThread::currentThread())
        pWnd->Close();
    // Has to come before the joins, since a worker waiting on the line returns only once its
    // exchange ends. Called from the destructor, this reaches only this class's empty Close, which
    // is why the owner calls Shutdown earlier.
    Close();
    for (Worker &w : workers)
        w.thread.join();
}

bool CCmd::PostToWindow(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_mailbox->post(message, wParam, lParam);
}

void CCmd::PostErrorReport(const CException &error)
{
    const QString text = error.ErrorMessage();
    if (text.isEmpty())
        return;   // the silent user exception
    const bool overflow = dynamic_cast<const COverflowException *>(&error) != nullptr;
    PostErrorReport(text, overflow ? MB_OK | MB_ICONERROR : MB_OK);
}

void CCmd::PostErrorReport(const QString &text, UINT type)
{
    QueueReport({text, type, false});
}

void CCmd::QueueReport(Report report)
{
    {
        std::lock_guard guard(m_pendingMutex);
        // One lost line's message waiting says it all.
        if (report.lineLost
            && std::any_of(m_reports.begin(), m_reports.end(), [](const Report &r) { return r.lineLost; }))
            return;
        m_reports.push_back(std::move(report));
    }
    // The message carries no text; it only prompts the UI thread to look in the list, so it is
    // posted after the report has been stored.
    PostToWindow(WM_CMD_REPORT_ERROR);
}

// Both entry points run the same loop, so the message for a report can also bring up a waiting
// question.
void CCmd::ShowErrorReports() { ShowPendingBoxes(); }

void CCmd::AnswerTestQuestion() { ShowPendingBoxes(); }

void CCmd::ShowPendingBoxes()
{
    if (m_boxOpen)
        return;   // the open box's caller shows the rest once it closes
    // The shut-down may run inside a box's event loop: the object stays until this returns.
    const Ref self(this);
    m_boxOpen = true;
    // Checked again after each box, because the shut-down may have begun while it was open; what
    // still waits is then not shown.
    while (!ShuttingDown()) {
        std::optional<Report> report;
        std::shared_ptr<Question> question;
        {
            // Only the removal is done under the lock. A box runs an event loop, and workers must
            // be able to queue more while it is open.
            std::lock_guard guard(m_pendingMutex);
            // Reports go first; a question is asked only when no report is waiting.
            if (!m_reports.empty()) {
                report = m_reports.front();
                m_reports.pop_front();
            } else if (!m_questions.empty()) {
                question = m_questions.front();
                m_questions.pop_front();
            } else {
                break;
            }
        }
        if (report) {
            // The line-lost text is made now, so it names the positions that are stopped when the
            // box opens, not when the loss was queued.
            AfxMessageBox(report->lineLost ? LineLostMessage() : report->text, report->type);
            continue;
        }
        int answer = AfxMessageBox(question->text, MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON2);
        if (answer != IDRETRY && answer != IDIGNORE)
            answer = IDABORT;   // no box could be shown: nothing is taken as measured
        {
            // Set under the question's mutex, so the worker cannot miss the answer between testing
            // it and going to sleep.
            std::lock_guard lock(question->mutex);
            question->answer = answer;
        }
        question->answered.notify_all();
    }
    m_boxOpen = false;
}

// --- lifetime -----------------------------------------------------------------------

CCmd::Ref::Ref(CCmd *cmd) : m_cmd(cmd)
{
    if (m_cmd)
        ++m_cmd->m_refs;
}

CCmd::Ref::~Ref()
{
    // The callback is moved out of the member before it runs, so it is called once and stays valid
    // even if the object goes away during the call.
    if (m_cmd && --m_cmd->m_refs == 0 && m_cmd->m_unreferenced)
        std::exchange(m_cmd->m_unreferenced, nullptr)();
}

// --- the line -----------------------------------------------------------------------

const char *const CCmd::kLineLostText = "与分析仪的通讯中断! 请检查连接线和仪器电源, 连接恢复后将自动重新初始化.";

void CCmd::OnLineState(bool up)
{
    if (!up)
        QueueReport({QString(), MB_OK | MB_ICONSTOP, true});
    if (m_document)
        m_document->OnLineState(up);
}

void CCmd::ReportLineLost()
{
    QueueReport({QString(), MB_OK | MB_ICONSTOP, true});
    ShowNowOnUiThread();
}

void CCmd::ReportFailure(const CException &error)
{
    PostErrorReport(error);
    ShowNowOnUiThread();
}

void CCmd::ShowNowOnUiThread()
{
    // On any other thread nothing is shown here; the message already posted by QueueReport leads
    // the UI thread to the box.
    if (pWnd && pWnd->thread() == QThread::currentThread())
        ShowPendingBoxes();
}

QString CCmd::LineLostMessage() const
{
    QString text = QString::fromUtf8(kLineLostText);
    // Positions being mixed or sampled cannot finish without the line: their sequences end
    // as stopped, and the run lets them go once the line is back.
    QStringList stopped;
    // Positions count from 0 but are shown from 1: position 0 in state 3 is listed as 1. One in
    // state 5 is listed only if bStopped is set.
    for (int position : runDeque) {
        const CHole *hole = m_document ? m_document->GetHole(position) : nullptr;
        if (hole && ((hole->nState >= 2 && hole->nState <= 4) || hole->bStopped))
            stopped << QString::number(position + 1);
    }
    if (!stopped.isEmpty())
        text += QStringLiteral("\n孔位 %1 的测试已停止; 对这些孔位执行\"取消测试\"或重新测试即可释放它们, "
                               "连接恢复后其它孔位继续测试.")
                    .arg(stopped.join(QStringLiteral(", ")));
    return text;
}

void CCmd::PostProgressRange(int upper)
{
    PostToWindow(WM_CMD_PROGRESS_RANGE, 0, LPARAM(upper));
}

void CCmd::PostProgressPos(int position)
{
    PostToWindow(WM_CMD_PROGRESS_POS, WPARAM(qint64(position)));
}

int CCmd::AskTestFailed(std::stop_token stop, const QString &text)
{
    // Shared with the list and the UI thread, because a stop may end this wait while the box is
    // still open and will write its answer later.
    auto question = std::make_shared<Question>();
    question->text = text;
    {
        std::lock_guard guard(m_pendingMutex);
        m_questions.push_back(question);
    }
    // Stays the result when the window no longer takes messages or a stop ends the wait
    // unanswered.
    int answer = IDABORT;
    if (PostToWindow(WM_CMD_TEST_QUESTION)) {
        std::unique_lock lock(question->mutex);
        if (question->answered.wait(lock, stop, [&] { return question->answer != 0; }))
            answer = question->answer;
    }
    std::lock_guard guard(m_pendingMutex);
    // After a stop the question may still be waiting, and would be asked with nobody to answer. If
    // the UI thread has already taken it, nothing is erased.
    std::erase(m_questions, question);
    return answer;
}

// --- test worker --------------------------------------------------------------------

void CCmd::StartTest(SampleCode code, int position)
{
    // Looked up here, on the UI thread: the worker only reads it and feeds it points.
    CHole *hole = m_document ? m_document->GetHole(position) : nullptr;
    // The position's own code takes precedence; the argument counts only when there is no such
    // position.
    const SampleCode used = hole ? hole->nCode : code;
    if (hole)
        hole->bStopped = false;
    // The worker keeps the bare pointer, so the position must exist until the worker has ended.
    StartWorker([this, position, used, hole](std::stop_token stop) {
        try {
            TestThread(stop, position, used, hole);
        } catch (const CException &) {
            // A closed line or a unit failure the run did not catch: the position is stuck.
            PostStopped(position);
            // Passed on to the worker's outermost frame, which logs it and ends the thread.
            throw;
        }
    });
}

void CCmd::TestThread(std::stop_token stop, int position, SampleCode code, CHole *sink)
{
    // The position's Clear does nothing, so a retry would add its points to those of the
    // failed try: they are dropped before it. The last try's stay for Ignore.
    const std::pair<int, int> before = sink ? sink->CurveSizes() : std::pair<int, int>{0, 0};
    bool failed = false;
    // Each Retry comes back here for a new round of up to kTestTries tries.
    for (;;) {
        QString error;
        for (int i = 0; i < kTestTries; ++i) {
            if (stop.stop_requested())
                return;
            // If the curves held 40 points before the test and a failed try left 55, they are cut
            // back to 40. As failed stays set, this also holds for the first try after a Retry.
            if (sink && failed)
                sink->TruncateCurves(before);
            error.clear();
            if (RunTest(nullptr, code, sink, &error)) {
                PostToWindow(WM_CMD_TEST_DONE, WPARAM(position));
                if (sink)
                    sink->Clear(0);
                return;
            }
            failed = true;
            PostToWindow(WM_CMD_CLEAR_CURVE, 1, 0);
            if (sink)
                sink->Clear(1);
            // Every exchange of a lost line fails at once: further tries would only spin.
            if (LineLost())
                break;
        }
        if (error.isEmpty())
            error = QStringLiteral("测试过程中发生未知错误.");
        for (;;) {
            // Abort and Ignore end the worker. If a stop arrives together with Retry, the line is
            // not recovered, and the next round returns at its first check.
            const int answer = AskTestFailed(stop, error);
            // Retry brings a lost line back first; while it cannot, the question stays.
            if (answer == IDRETRY && !stop.stop_requested() && !RecoverLine())
                continue;
            error.clear();
            if (answer == IDRETRY)
                break;
            // Ignore posts the same message as a successful test, so the position goes on with the
            // points of the last try.
            if (answer == IDIGNORE)
                PostToWindow(WM_CMD_TEST_DONE, WPARAM(position));
            else
                PostStopped(position);
            return;
        }
    }
}


// --- run state machine --------------------------------------------------------------

void CCmd::Enqueue(int position)
{
    ICmdDocument *doc = m_document;
    // Without the line its sequences would stop at once: it waits, and the run goes on
    // once the line is back.
    if (!doc || LineLost())
        return;
    if (GetCurrentModel()->bLiquidSensors) {
        const quint32 liquid = doc->LiquidWord();
        // Of the lowest three bits only the value 4 passes: 5 and 0 both raise the alarm. Pausing
        // here also makes the next check turn the position away.
        if ((liquid & 3) != 0 || (liquid & 4) == 0) {
            doc->SetPaused(true);
            doc->SetAlarmSound(true);
            doc->ShowLiquidAlarm();
        }
    }
    if (doc->IsPaused() || IsQueued(position))
        return;
    CHole *hole = doc->GetHole(position);
    if (!hole)
        return;
    // With both places taken, the newer position gives way only if it is not yet past state 1 and
    // does not stand before the offered one in the run queue. With 4 and 7 held and a run queue of
    // 4, 2, 7, offering 2 replaces 7.
    if (runDeque.size() >= 2) {
        const int newer = runDeque.back();
        CHole *b = doc->GetHole(newer);
        if (!b || b->nState > 1)
            return;
        const CQueue &queue = doc->RunQueue();
        if (queue.Find(quint32(position)) > queue.Find(quint32(newer)))
            return;
        runDeque.pop_back();
    }
    // The last position taken must have reached state 3 before another starts, so two are not
    // mixed at once.
    if (!runDeque.empty()) {
        const CHole *back = doc->GetHole(runDeque.back());
        if (back && back->nState < 3)
            return;
    }
    // Queue and state are set before Mix, so the position is already held in state 2 when its
    // mixing begins.
    runDeque.push_back(position);
    hole->nState = 2;
    hole->bStopped = false;
    doc->OnPositionState(position);
    Mix(position);
}

void CCmd::OnMixed(int position)
{
    ICmdDocument *doc = m_document;
    CHole *hole = doc ? doc->GetHole(position) : nullptr;
    // A message that comes late or twice finds another state and is ignored.
    if (!hole || hole->nState != 3)
        return;
    // A position behind the front one is sampled early only on a model with a capillary unit and
    // when the two codes are on different channels. Otherwise it stays in state 3 until GoOn
    // offers it here again.
    if (runDeque.empty() || runDeque.front() != position) {
        const CHole *front = runDeque.empty() ? nullptr : doc->GetHole(runDeque.front());
        if (!GetCurrentModel()->bCapillary || (front && SampleChannel(front->nCode) == SampleChannel(hole->nCode)))
            return;
    }
    if (doc->IsPaused()) {
        // While paused the position is not sampled: it goes back to state 1 and leaves the run
        // deque, so it can be offered and mixed again later.
        hole->nState = 1;
        RemoveFromQueue(position);
        bAirCushionHeld = true;
        return;
    }
    hole->nState = 4;
    doc->OnPositionState(position);
    AddSample(position);
}

void CCmd::OnSampleAdded(int position)
{
    ICmdDocument *doc = m_document;
    CHole *hole = doc ? doc->GetHole(position) : nullptr;
    if (!hole)
        return;
    bAirCushionHeld = false;
    const CQueue &queue = doc->RunQueue();
    const int held = int(runDeque.size());
    // The next position can mix while this one is tested. With one held and three in the run
    // queue, entry 1 is offered; with two held, none. This position is still in state 4, which
    // Enqueue's check on the last one lets through.
    if (held < 2 && queue.GetSize() > held) {
        const int next = int(queue[held]);
        if (next >= 0 && !doc->IsPaused())
            Enqueue(next);
    }
    hole->nState = 5;
    doc->OnPositionState(position);
    StartTest(hole->nCode, position);
}

void CCmd::OnTestDone(int position)
{
    ICmdDocument *doc = m_document;
    CHole *hole = doc ? doc->GetHole(position) : nullptr;
    // False means the measurement is being repeated, so the state stays as it is and no final
    // cleaning starts.
    if (!hole || !CompleteTest(position))
        return;
    hole->nState = 6;
    doc->OnPositionState(position);
    if (SampleChannel(hole->nCode) == 0 && GetCurrentModel()->bAutoSampler) {
        const quint32 now = quint32(tickMs());
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 512 ms.
        if (now - dwLastTestTick <= SeriesGapMs)
            ++nSamplesInRow;
        else
            nSamplesInRow = 1;
        dwLastTestTick = now;
        // An AutoCleanAfter of 0 turns multiple cleaning off. Otherwise the cleaning started below
        // is the first of the AutoCleanTimes, and OnCleaned starts the others.
        if (doc->AutoCleanAfter() > 0 && nSamplesInRow >= doc->AutoCleanAfter()) {
            bAutoCleanPending = true;
            nAutoCleanLeft = doc->AutoCleanTimes();
            nAutoCleanHole = position;
        }
    }
    CleanPosition(hole, true);
}

bool CCmd::CompleteTest(int position)
{
    ICmdDocument *doc = m_document;
    CHole *hole = doc ? doc->GetHole(position) : nullptr;
    if (!hole)
        return false;
    // A true result from CheckResult asks for another measurement; false finishes the test.
    if (!doc->CheckResult(position)) {
        doc->OnTestFinished(position);
        return true;
    }
    // On the capillary channel the position is cleaned first, and the flag makes OnCleaned sample
    // it again; on other channels the measurement simply starts anew.
    if (SampleChannel(hole->nCode) == kCapillaryChannel) {
        hole->bRepeatAfterClean = true;
        CleanPosition(hole, true);
    } else {
        StartTest(hole->nCode, position);
    }
    return false;
}

void CCmd::OnCleaned(int position, LPARAM)
{
    ICmdDocument *doc = m_document;
    CHole *hole = doc ? doc->GetHole(position) : nullptr;
    if (!hole)
        return;
    // Looked at before the multiple cleaning, so a cleaning between two measurements is not
    // counted there. The flag is cleared first so that the next cleaning ends normally, and the
    // position returns to sampling without being mixed again.
    if (hole->bRepeatAfterClean) {
        hole->bRepeatAfterClean = false;
        hole->nState = 4;
        doc->OnPositionState(position);
        AddSample(position);
        return;
    }
    if (bAutoCleanPending && position == nAutoCleanHole) {
        // With AutoCleanTimes at 3, the count goes to 2 and 1, each starting another cleaning,
        // then to 0: three in all with the one from OnTestDone.
        if (--nAutoCleanLeft > 0) {
            CleanPosition(hole, true);
            return;
        }
        bAutoCleanPending = false;
    }
    // The position must leave first, as GoOn takes a new one only while fewer than two are held.
    RemoveFromQueue(position);
    GoOn();
}

void CCmd::GoOn()
{
    ICmdDocument *doc = m_document;
    if (!doc)
        return;
    // Walks a copy, because OnMixed may remove the position from runDeque when the document is
    // paused. Only the first position in state 3 is tried.
    for (int p : std::deque<int>(runDeque)) {
        const CHole *h = doc->GetHole(p);
        if (h && h->nState == 3) {
            OnMixed(p);
            break;
        }
    }
    if (runDeque.size() < 2) {
        const int next = doc->FindNextWaiting(0);
        if (next >= 0 && !doc->IsPaused())
            Enqueue(next);
    }
}

void CCmd::OnLivePoint(WPARAM wParam, LPARAM lParam)
{
    // The message parameters carry the bit patterns of two floats, not rounded integers: 1.5
    // travels as 0x3FC00000.
    if (m_document)
        m_document->OnLivePoint(std::bit_cast<float>(quint32(wParam)), std::bit_cast<float>(quint32(lParam)), false);
}

void CCmd::OnClearCurve(WPARAM, LPARAM)
{
    if (m_document)
        m_document->OnLivePoint(0, 0, true);
}

// --- the rest -----------------------------------------------------------------------

void CCmd::Demo()
{
    AfxMessageBox(QStringLiteral("该机型无演示程序!"), MB_OK);
}

void CCmd::CleanPosition(const CHole *hole, bool async)
{
    const bool capillary = GetCurrentModel()->bCapillary && SampleChannel(hole->nCode) == kCapillaryChannel;
    Clean(hole->nIndex, capillary, async);
}

bool CCmd::IsQueued(int position) const
{
    return std::find(runDeque.begin(), runDeque.end(), position) != runDeque.end();
}

void CCmd::RemoveFromQueue(int position)
{
    const auto it = std::find(runDeque.begin(), runDeque.end(), position);
    // Erasing at end() is undefined, so a position that is not held is passed over.
    if (it != runDeque.end())
        runDeque.erase(it);
}

bool CCmd::Guarded(const std::function<void()> &sequence)
{
    // The first matching handler wins, so the special exceptions have to stand before CException,
    // or an overflow would be reported as an ordinary failure without the pause.
    try {
        sequence();
        return true;
    } catch (const COverflowException &) {
        if (Document())
            Document()->SetPaused(true);
        PostToWindow(WM_CMD_DRAIN_FAULT);
    } catch (const CUserException &) {
    } catch (const CException &e) {
        // On a lost line the one message about it says all: no box per failed sequence.
        if (!LineLost())
            PostErrorReport(e);
    }
    return false;
}
