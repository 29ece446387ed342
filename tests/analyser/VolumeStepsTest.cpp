// Volumes as pump steps: float division, truncation toward zero, and no step count from
// an unusable µL-per-step value.
#include "analyser/VolumeSteps.h"

#include <gtest/gtest.h>
#include <limits>

TEST(VolumeSteps, DividesAndTruncatesTowardZero)
{
    const struct
    {
        double volume;
        float perStep;
        int steps;
    } cases[] = {
        {1100, 0.5f, 2200}, {900, 0.5f, 1800}, {1000, 0.3f, 3333}, {101, 0.42f, 240},
        {0, 0.5f, 0}, {-3, 2.0f, -1}, {1.9, 1.0f, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(VolumeToSteps(c.volume, c.perStep), c.steps);
    }
}

TEST(VolumeSteps, RefusesUnusableValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float perStep : {0.0f, -0.5f, nan, inf, -inf}) {
        SCOPED_TRACE(perStep);
        EXPECT_FALSE(VolumeToSteps(800, perStep).has_value());
    }
    // Outside the range of an int.
    EXPECT_FALSE(VolumeToSteps(3000, 1e-7f).has_value());
    EXPECT_FALSE(VolumeToSteps(-3000, 1e-7f).has_value());
    EXPECT_FALSE(VolumeToSteps(3000, std::numeric_limits<float>::denorm_min()).has_value());
}
