#pragma once

#include "DocFixture.h"

#include "analyser/CCmdWnd.h"
#include "analyser/CmdMessages.h"
#include "document/IPaneView.h"
#include "document/IGroupInputDlg.h"
#include "document/IScreenServices.h"
#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

// A command set whose sequences only record their calls; the test posts their
// completion messages itself.
struct ScriptedCmd : CCmd
{
    QStringList &calls;
    explicit ScriptedCmd(QStringList &log) : CCmd(false), calls(log) {}
    void Connect(int) override {}
    void Mix(int p) override { calls << QString("Mix %1").arg(p); }
    void AddSample(int p) override { calls << QString("AddSample %1").arg(p); }
    void CleanNeedle(int) override {}
    void Clean(int p, bool capillary, bool async) override
    {
        calls << QString("Clean %1 %2 %3").arg(p).arg(int(capillary)).arg(int(async));
    }
    void StartTest(SampleCode code, int p) override { calls << QString("StartTest %1 %2").arg(code, 0, 16).arg(p); }
    bool RunTest(CPointArray *, quint32, CSendTest *, QString *) override { return true; }
    bool WriteParamsToInstrument() override { return true; }
    bool LoadParamsFromInstrument() override { return true; }
    bool post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return PostToWindow(message, wParam, lParam); }
};

struct RecordingScreens : IScreenServices
{
    int liquidAlarms = 0;
    void ShowLiquidAlarm() override { ++liquidAlarms; }
    std::unique_ptr<IGroupInputDlg> NewGroupInputDlg() override { return nullptr; }
};

// The operation pane's progress bar: keeps the PBM_* messages it is posted.
class RecordingProgress : public QObject
{
public:
    QList<QPair<UINT, qint64>> messages;   // PBM_SETRANGE: the upper bound; PBM_SETPOS: the position
    QString positions() const
    {
        QStringList list;
        for (const auto &m : messages)
            list << (m.first == PBM_SETRANGE ? QString("R%1").arg(m.second) : QString::number(m.second));
        return list.join(' ');
    }

protected:
    bool event(QEvent *e) override
    {
        if (CMessageEvent *m = CMessageEvent::from(e)) {
            messages.append({m->message(), m->message() == PBM_SETRANGE ? (m->lParam() >> 16) : qint64(m->wParam())});
            return true;
        }
        return QObject::event(e);
    }
};

struct RecordingPane : IPaneView
{
    RecordingProgress bar;
    void OnWholeBloodTest() override {}
    void OnPlasmaTest() override {}
    void OnCapillaryPlasmaTest() override {}
    int SetAssistedSampling(bool) override { return 0; }
    int OnClean() override { return 0; }
    int OnCleanCapillary() override { return 0; }
    bool IsPaneEnabled() const override { return true; }
    HWND ProgressBar() const override { return CMailbox::handleOf(const_cast<RecordingProgress *>(&bar)); }
};

// The document with the real threads; its command set is made on the test's transport.
class ThreadDoc : public CHemraDoc
{
public:
    using CHemraDoc::CHemraDoc;
    using CHemraDoc::Connect;
    std::function<std::unique_ptr<CCmd>()> makeCmd;

protected:
    std::unique_ptr<CCmd> NewCommandSet() override { return makeCmd(); }
};

// The document with a command object of a chosen kind, and the UI thread's event loop.
class CmdFixture : public DocFixture
{
protected:
    template<class Cmd, class... Args>
    Cmd &attach(TestDoc &d, Args &&...args)
    {
        auto owned = std::make_unique<Cmd>(std::forward<Args>(args)...);
        Cmd &ref = *owned;
        d.SetCommand(std::move(owned));
        d.SetScreenServices(&screens);
        return ref;
    }
    // A single-position set on the document with its pane; position 0 queued as number 1.
    void placeSinglePosition(TestDoc &d, std::unique_ptr<CCmd> cmd, IPaneView *pane)
    {
        d.SetCommand(std::move(cmd));
        d.SetScreenServices(&screens);
        d.pPane = pane;
        d.queue.Add(0);
        d.nCurrentHole = 0;
        d.holes[0].nSerial = 1;
    }
    // Runs what is posted to the UI thread until nothing more arrives.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents();
    }
    // Runs the UI thread's events until the condition holds (workers post to it); false
    // after the limit.
    static bool waitFor(const std::function<bool()> &condition,
                        std::chrono::seconds limit = std::chrono::seconds(5))
    {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::sendPostedEvents();
            std::this_thread::sleep_for(1ms);
        }
        QCoreApplication::sendPostedEvents();
        return true;
    }
    // Puts positions into the document's run queue, waiting.
    void queueWaiting(std::initializer_list<int> positions, SampleCode code = 0)
    {
        for (int p : positions) {
            doc->holes[size_t(p)].nCode = code;
            doc->holes[size_t(p)].nState = 1;
            doc->queue.Add(quint32(p));
        }
    }
    QList<int> deque() const { return QList<int>(doc->pCmd->runDeque.begin(), doc->pCmd->runDeque.end()); }
    QList<int> states(std::initializer_list<int> positions) const
    {
        QList<int> list;
        for (int p : positions)
            list << doc->holes[size_t(p)].nState;
        return list;
    }

    RecordingScreens screens;
};
