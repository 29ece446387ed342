// Exchanges per second and CPU time per exchange of the analyser transport over a
// pseudo-terminal with the simulated analyser on the other side. The counter "wire_us"
// is the time the same frames take on a real line at 57600 baud, 10 bits a byte, and
// "cpu_per_wire" the CPU time of the exchanging thread against it (goal: at most 0.02),
// for replies written at once and for replies that arrive byte by byte at line pace.
#include "analyser/AnalyserFrame.h"
#include "analyser/CMervik.h"
#include "sim/SimAnalyser.h"

#include <QCoreApplication>
#include <algorithm>
#include <ctime>
#include <benchmark/benchmark.h>

namespace {

// CPU time of the calling thread.
double threadCpuUs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void runExchanges(benchmark::State &state, const char *payload, const QByteArray &replyData,
                  quint32 paceBaud = 0)
{
    SimAnalyser sim("AB");
    sim.setLinePace(paceBaud);
    sim.setHandler('A', payload[0], [replyData](const SimRequest &) { return std::optional<QByteArray>(replyData); });
    sim.start();
    CMervik driver;
    if (!driver.Open(sim.portPath().toUtf8().constData())) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    char buffer[FrameBufferSize];
    int requestLength = 0;
    int replyLength = 0;
    const double cpuStart = threadCpuUs();
    for (auto _ : state) {
        requestLength = FormatFrame(buffer, 'A', "%s", payload);
        const CCommandResult result = driver.Transact(buffer, requestLength, buffer, FrameBufferSize, &replyLength);
        if (result.Failed()) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    const double cpuUs = (threadCpuUs() - cpuStart) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double wireBytes = requestLength + replyLength;
    state.SetItemsProcessed(state.iterations());
    state.counters["wire_bytes"] = wireBytes;
    const double wireUs = wireBytes * 10.0 / 57600.0 * 1e6;
    state.counters["wire_us"] = wireUs;
    state.counters["cpu_per_wire"] = cpuUs / wireUs;
    driver.Close();
    sim.stop();
}

// Status of the test unit: 8-byte request, 12-byte reply.
void BM_StatusExchange(benchmark::State &state) { runExchanges(state, "B", "8001"); }
// A speed profile: 18-byte request, 8-byte reply.
void BM_ProfileExchange(benchmark::State &state) { runExchanges(state, "J0064B80001", ""); }
// A long reply: 8-byte request, 40-byte reply.
void BM_LongReplyExchange(benchmark::State &state) { runExchanges(state, "A", QByteArray(32, '7')); }

// The status exchange with a reply that trickles in at 57600 baud.
void BM_StatusExchangeByteByByte(benchmark::State &state) { runExchanges(state, "B", "8001", 57600); }
void BM_LongReplyExchangeByteByByte(benchmark::State &state) { runExchanges(state, "A", QByteArray(32, '7'), 57600); }

} // namespace

BENCHMARK(BM_StatusExchange)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileExchange)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongReplyExchange)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusExchangeByteByByte)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongReplyExchangeByteByByte)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusExchange)->Name("BM_StatusExchange/process_cpu")->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
