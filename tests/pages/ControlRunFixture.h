#pragma once

#include "PageFixture.h"

#include "analyser/CCmdOstrel.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "pages/ControlRunDialog.h"
#include "sim/SimAnalyser.h"
#include "sim/SimUnits.h"

#include <QTimer>
#include <QTreeWidget>
#include <functional>

// An autosampler command set on the line that logs the operations a control run asks for,
// in order, with the test codes and whether each cleaning is the capillary's.
template <class Cmd>
struct OrderedCmd : Cmd
{
    QStringList &order;
    QList<SampleCode> codes;
    QList<bool> capillaryCleans;
    std::function<void(int)> onAddSample;
    OrderedCmd(const BusOptions &options, QStringList &log) : Cmd(options), order(log) {}
    void Mix(int p) override
    {
        order << QString("Mix %1").arg(p);
        Cmd::Mix(p);
    }
    void AddSample(int p) override
    {
        order << QString("AddSample %1").arg(p);
        Cmd::AddSample(p);
        if (onAddSample)
            onAddSample(p);
    }
    void StartTest(SampleCode code, int p) override
    {
        order << QString("StartTest %1").arg(p);
        codes << code;
        Cmd::StartTest(code, p);
    }
    void Clean(int p, bool capillary, bool async) override
    {
        order << QString("Clean %1").arg(p);
        capillaryCleans << capillary;
        Cmd::Clean(p, capillary, async);
    }
};

// The control-run dialogs against the simulated analyser on a pseudo-terminal: a sample
// of known Casson coefficients, one mixing and one cleaning round, and a watchdog that
// fails a run that never ends instead of hanging the test.
class ControlRunFixture : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        for (char u : QByteArray("ABC"))
            units.setMemory(u, SimUnits::configuredImage(u));
        units.setTestScript(
            SimUnits::TestScript::cassonSample(2.0, 1.0, {200, 150, 120, 100, 80, 60, 45, 30, 20, 10}));
        units.install(line);
        line.start();
        options.bFixedPort = true;
        options.strPort = line.portPath();
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(60000);
    }
    void TearDown() override
    {
        watchdog.stop();
        if (doc)
            doc->SetCommand(nullptr);
        line.stop();
        PageFixture::TearDown();
    }
    // The document of the model with its command set connected on the line.
    template <class Cmd>
    OrderedCmd<Cmd> &connect(const char *model)
    {
        makeDoc(model, false);
        auto owned = std::make_unique<OrderedCmd<Cmd>>(options, order);
        owned->Connect();
        OrderedCmd<Cmd> &cmd = *owned;
        doc->SetCommand(std::move(owned));
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
        p.mixCount = 1;
        p.wholeBloodCleanRounds = 1;
        cmd.MotorUnit()->MotorParams().plasmaUseSensor = 0;
        units.clearJournal();
        return cmd;
    }

    // The application is told to close while the first sample goes in.
    static void closeAtFirstSample(std::function<void(int)> &onAddSample)
    {
        onAddSample = [](int) { QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); };
    }
    // A run ended early: nothing listed, the positions idle, the dialog usable.
    void expectEndedEmpty(const ControlRunDialog &dlg, std::initializer_list<int> positions) const
    {
        EXPECT_TRUE(dlg.m_runs.empty());
        EXPECT_EQ(dlg.List()->topLevelItemCount(), 0);
        for (int p : positions)
            EXPECT_EQ(doc->holes[size_t(p)].nState, 0) << p;
        EXPECT_FALSE(dlg.IsRunning());
        EXPECT_TRUE(dlg.isEnabled());
    }
    // The application goes on closing: the dialog, then the command object; afterwards
    // the event loops of the next tests run again.
    template <class Dialog>
    void finishClosing(std::unique_ptr<Dialog> &dialog)
    {
        dialog.reset();
        doc->SetCommand(nullptr);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    SimAnalyser line{"ABCD"};
    SimUnits units{"ABCD"};
    QStringList order;
    QTimer watchdog;
};

// The control-run dialogs on a single-position model: the analyser simulated in process,
// the same sample, one cleaning round.
class SingleControlRunFixture : public PageFixture
{
protected:
    void connectSingle(const char *model)
    {
        makeDoc(model, false);
        auto owned = std::make_unique<CCmdOstrel>(options, factory());
        owned->Connect();
        owned->PumpUnit()->PumpParams().wholeBloodCleanRounds = 1;
        doc->SetCommand(std::move(owned));
        sim.setTestScript(
            SimUnits::TestScript::cassonSample(2.0, 1.0, {200, 150, 120, 100, 80, 60, 45, 30, 20, 10}));
        sim.clearJournal();
    }
};
