#pragma once

#include "analyser/BusOptions.h"
#include "analyser/CCmd485.h"
#include "analyser/CSendTest.h"
#include "analyser/CUserException.h"
#include "model/ModelTable.h"
#include "platform/Clock.h"
#include "sim/SimUnitDriver.h"
#include "sim/SimUnits.h"
#include "support/QStringPrinter.h"
#include "support/TestEnv.h"

#include <QMap>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

// Ports of simulated analysers in process: each port name leads to its own units; a port
// missing from the map does not open. Records the ports opened, in order.
class SimPortsDriver : public CDeviceDriver
{
public:
    QStringList ports;
    QMap<QString, SimUnits *> peers;
    QStringList opened;
    std::atomic<bool> closed{false};

    bool EnumPorts(QStringList &names) override
    {
        names = ports;
        return true;
    }
    bool Open(const char *name) override
    {
        const QString port = QString::fromUtf8(name);
        std::lock_guard lock(m_mutex);
        m_current.reset();
        if (!peers.contains(port))
            return false;
        opened << port;
        m_current = std::make_unique<SimUnitDriver>(*peers.value(port));
        return true;
    }
    bool Close() override
    {
        closed = true;
        std::lock_guard lock(m_mutex);
        m_current.reset();
        return true;
    }
    CCommandResult Transact(const char *request, int length, char *reply, int replySize,
                            int *replyLength) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_current)
            return CCommandResult(TransportCode(TransportTimeout, length > 1 ? request[1] : 0));
        return m_current->Transact(request, length, reply, replySize, replyLength);
    }

private:
    std::mutex m_mutex;   // guards m_current: a close from another thread meets an exchange
    std::unique_ptr<SimUnitDriver> m_current;
};

// A live-point sink that keeps what it is given, in order.
struct RecordingSink : CSendTest
{
    QList<QPair<float, float>> points;
    QList<int> clears;
    QString log;   // "C" for each clear, "P" for each point

    void AddPoint(float x, float y) override
    {
        points.append({x, y});
        log += 'P';
    }
    void Clear(int flag) override
    {
        clears.append(flag);
        log += 'C';
    }
};

// How a rotational run on a worker thread ended.
enum class RunOutcome { Running, UserException, Returned };

// Starts a rotational run of cmd on a thread of its own; outcome tells how it ended.
inline std::thread runInBackground(CCmd485 *cmd, std::atomic<RunOutcome> &outcome)
{
    return std::thread([cmd, &outcome] {
        try {
            cmd->RunTest(nullptr, 0, nullptr, nullptr);
            outcome = RunOutcome::Returned;
        } catch (const CUserException &) {
            outcome = RunOutcome::UserException;
        }
    });
}

// A bus connection of a chosen model on simulated units, on virtual time. The analyser
// answers on port "sim"; its units carry configured blocks.
class BusFixture : public testing::Test
{
protected:
    VirtualClock clock{0};
    ClockOverride useClock{clock};
    SimUnits sim;
    BusOptions options;
    SimPortsDriver *driver = nullptr;   // the last one made; owned by the connection
    std::function<void(SimPortsDriver &)> prepareDriver;

    BusFixture()
    {
        for (char u : QByteArray("ABC"))
            sim.setMemory(u, SimUnits::configuredImage(u));
        options.strSaveFolder = TestEnv::programFolder();
    }

    // The transport of the connections made here: the simulated analyser on port "sim".
    CCmd485::DriverFactory factory()
    {
        return [this] {
            auto d = std::make_unique<SimPortsDriver>();
            d->ports = {QStringLiteral("sim")};
            d->peers.insert(QStringLiteral("sim"), &sim);
            if (prepareDriver)
                prepareDriver(*d);
            driver = d.get();
            return d;
        };
    }
    // A connection (CCmd485 or a class derived from it) for a model row; the current row
    // is restored afterwards.
    template<class Cmd = CCmd485>
    std::unique_ptr<Cmd> make(const char *model)
    {
        const int old = CurrentModelIndex();
        EXPECT_TRUE(SetCurrentModelIndex(FindModel(QString::fromLatin1(model))));
        auto cmd = std::make_unique<Cmd>(options, factory());
        SetCurrentModelIndex(old);
        return cmd;
    }
    template<class Cmd = CCmd485>
    std::unique_ptr<Cmd> connected(const char *model)
    {
        auto cmd = make<Cmd>(model);
        cmd->Connect();
        sim.clearJournal();
        return cmd;
    }

    // The requests since the journal was cleared as "unit command" pairs.
    QStringList journal() const
    {
        QStringList list;
        for (const SimRequest &r : sim.requests())
            list << QString::fromLatin1(QByteArray() + r.unit + r.command);
        return list;
    }
    int count(char unit, char command) const
    {
        int n = 0;
        for (const SimRequest &r : sim.requests())
            n += r.unit == unit && r.command == command;
        return n;
    }
};
