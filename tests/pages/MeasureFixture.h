#pragma once

#include "PageFixture.h"

#include "analyser/CCmdOstrel.h"

#include <atomic>
#include <functional>

// The cone-plate and capillary set of a single-position model on the simulated analyser;
// each RunTest is counted, and a hook runs before it on the worker.
struct CountingOstrel : CCmdOstrel
{
    using CCmdOstrel::CCmdOstrel;
    std::atomic<int> runs{0};
    std::function<void(int)> beforeRun;
    bool RunTest(CPointArray *points, quint32 code, CSendTest *sink, QString *error) override
    {
        const int n = ++runs;
        if (beforeRun)
            beforeRun(n);
        return CCmdOstrel::RunTest(points, code, sink, error);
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

    CountingOstrel *ostrel = nullptr;
};
