#pragma once

#include "PageFixture.h"

#include "analyser/CCmdOstrel.h"
#include "widgets/CWaitDlg.h"

#include <QApplication>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// The cone-plate and capillary set of a single-position model on the simulated analyser;
// each RunTest is counted, and hooks run before it and after a successful one on the
// worker.
struct CountingOstrel : CCmdOstrel
{
    using CCmdOstrel::CCmdOstrel;
    ~CountingOstrel() override { *alive = false; }
    std::atomic<int> runs{0};
    std::function<void(int)> beforeRun;
    std::function<void()> afterSuccess;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    bool RunTest(CPointArray *points, quint32 code, CSendTest *sink, QString *error) override
    {
        const int n = ++runs;
        if (beforeRun)
            beforeRun(n);
        const bool ok = CCmdOstrel::RunTest(points, code, sink, error);
        if (ok && afterSuccess)
            afterSuccess();
        return ok;
    }
};

// The measuring pages and dialogs against a sample of known Casson coefficients.
class MeasureFixture : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        makeDoc("AvrelPlus", false);
        auto owned = std::make_unique<CountingOstrel>(options, factory());
        owned->Connect();
        ostrel = owned.get();
        doc->SetCommand(std::move(owned));
        sim.setTestScript(SimUnits::TestScript::cassonSample(2.0, 1.0, {200, 150, 120, 100, 80, 60, 45, 30, 20, 10}));
        sim.clearJournal();
    }
    void TearDown() override
    {
        if (doc)
            doc->SetCommand(nullptr);
        PageFixture::TearDown();
    }

    // The shown wait dialog, or null.
    static CWaitDlg *shownWait()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *wait = qobject_cast<CWaitDlg *>(w); wait && wait->isVisible())
                return wait;
        return nullptr;
    }
    static void clickCancel()
    {
        if (CWaitDlg *wait = shownWait())
            wait->findChild<QPushButton *>(QStringLiteral("IDCANCEL"))->click();
    }
    // At the first run Cancel is pressed, and then something else is posted to the UI
    // thread; the run goes on for up to three seconds, as a measurement does. True in
    // handledWhileRunning when the window handled it before the run ended.
    void cancelThenPost()
    {
        ostrel->beforeRun = [this](int n) {
            if (n != 1)
                return;
            QMetaObject::invokeMethod(qApp, [this] {
                clickCancel();
                QMetaObject::invokeMethod(qApp, [this] { posted = true; }, Qt::QueuedConnection);
            }, Qt::QueuedConnection);
            for (int i = 0; i < 300 && !posted; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            handledWhileRunning = posted.load();
        };
    }

    CountingOstrel *ostrel = nullptr;
    std::atomic<bool> posted{false};
    std::atomic<bool> handledWhileRunning{false};
};
