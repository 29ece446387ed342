// Every test executable runs with a QApplication on the offscreen platform, so widget
// tests use real widgets and no test ever needs a display.
#include "support/TestEnv.h"

#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // A test may run its executable again on an offscreen screen of a set size
    // ("offscreen:configfile=..."); anything else becomes the plain offscreen platform.
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestEnv::install();
    return RUN_ALL_TESTS();
}
