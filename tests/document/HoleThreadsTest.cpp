#include "analyser/CHole.h"

#include <gtest/gtest.h>

#include <thread>

// A test worker appends points while the UI thread copies the curves, sets and clears the
// live fit and switches ShowPoints: every point lands in exactly one curve.
TEST(CHoleThreads, WorkerAppendsWhileTheUiCopiesAndFits)
{
    constexpr int kPoints = 20000;
    std::atomic<bool> showPoints{true};
    CHole hole;
    hole.SetShowPointsSource(&showPoints);
    std::atomic<bool> done{false};

    std::thread worker([&] {
        for (int i = 0; i < kPoints; ++i)
            hole.AddPoint(float(i), 200.0f - float(i % 150));
        done = true;
    });
    int copies = 0;
    while (!done) {
        const CPointArray raw = hole.CopyRaw();
        const CPointArray live = hole.CopyConverted();
        EXPECT_LE(raw.GetSize() + live.GetSize(), kPoints);
        if (++copies % 3 == 0)
            hole.SetLiveFit(2.0f, float(copies % 5));
        else if (copies % 3 == 1)
            hole.ClearLiveFit();
        showPoints = copies % 7 != 0;
    }
    worker.join();
    EXPECT_EQ(hole.CopyRaw().GetSize() + hole.CopyConverted().GetSize(), kPoints);
}
