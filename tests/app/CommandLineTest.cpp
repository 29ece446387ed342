/*
 * Checks how an argument list becomes a CommandLine value and what the usage text says. Tables of
 * arguments go through ParseCommandLine, and the resulting fields are compared one by one. A usage
 * error is a flag in the result and does not end the parsing, so the tests look at the flag and at
 * the other fields together. The argument lists leave out the program name.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

QStringList args(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *a : list)
        out << QString::fromUtf8(a);
    return out;
}

struct UsageCase
{
    // Printed when a row fails, since the argument list alone would not say which case it was.
    const char *what;
    QStringList arguments;
    bool usageError;
};

} // namespace

TEST(CommandLine, UsageErrorsAndWhatStillParses)
{
    // "/Owner" needs two values that are not zero. "100", "200" passes, "0", "123" fails on the
    // first, and "123", "abc" fails on the second because "abc" is not a number and is refused
    // like zero.
    const UsageCase cases[] = {
        {"nothing", {}, false},
        {"help", args({"/?"}), true},
        {"type without value", args({"/Sim", "/Type"}), true},
        {"title without value", args({"/Title"}), true},
        {"color without value", args({"/color"}), true},
        {"owner with one value", args({"/Owner", "100"}), true},
        {"owner window zero", args({"/Owner", "0", "123"}), true},
        {"owner process zero", args({"/Owner", "123", "abc"}), true},
        {"owner both given", args({"/Owner", "100", "200"}), false},
        {"unknown arguments ignored", args({"hello", "-x", "/Whatever", "42"}), false},
    };
    for (const UsageCase &c : cases)
        EXPECT_EQ(ParseCommandLine(c.arguments).bUsageError, c.usageError) << c.what;
}

TEST(CommandLine, SwitchesAreCaseInsensitiveAndAllArgumentsAreExamined)
{
    // An error early does not stop the rest from being read.
    const CommandLine cl = ParseCommandLine(args({"/?", "/TYPE", "avreli", "/title", "Lab 3", "/sim",
                                                  "/opentestonly", "/OPENPORTONLY", "/COLOR", "255",
                                                  "/owner", "77", "88"}));
    EXPECT_TRUE(cl.bUsageError);
    EXPECT_EQ(cl.strType, "avreli");
    EXPECT_EQ(cl.strTitle, "Lab 3");
    EXPECT_TRUE(cl.bSim);
    EXPECT_TRUE(cl.bOpenTestOnly);
    EXPECT_TRUE(cl.bOpenPortOnly);
    // Switches match in any case, but values keep theirs: "/TYPE" "avreli" gives "avreli", and
    // "/COLOR" "255" is read as decimal.
    EXPECT_EQ(cl.clrAppearance, 255u);
    EXPECT_EQ(cl.hOwner, 77);
    EXPECT_EQ(cl.hOwnerProcess, 88);

    // "/Owner" short of its two values skips nothing: the next switch is still seen.
    const CommandLine partial = ParseCommandLine(args({"/Owner", "/Sim"}));
    EXPECT_TRUE(partial.bUsageError);
    EXPECT_TRUE(partial.bSim);

    const CommandLine none = ParseCommandLine({});
    EXPECT_FALSE(none.bSim);
    EXPECT_FALSE(none.bFixedPort);
    // The default colour has 223 in the low byte, 236 in the next and 252 in the third: 0xFCECDF,
    // or 16575711.
    EXPECT_EQ(none.clrAppearance, 223u | (236u << 8) | (252u << 16));
}

TEST(CommandLine, PortSwitch)
{
    // Two forms of port. When a slash follows "/COM", the rest is a device path:
    // "/COM/dev/ttyUSB0" gives "/dev/ttyUSB0". Otherwise just the leading slash goes and the case
    // is kept, so "/com5" gives "com5", and "/COMPUTER" counts as a port too.
    const struct
    {
        const char *argument;
        const char *port;
    } cases[] = {
        {"/COM5", "COM5"},
        {"/com5", "com5"},
        {"/COMPUTER", "COMPUTER"},
        {"/COM/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/com/dev/pts/3", "/dev/pts/3"},
    };
    for (const auto &c : cases) {
        const CommandLine cl = ParseCommandLine(args({c.argument}));
        EXPECT_TRUE(cl.bFixedPort) << c.argument;
        EXPECT_EQ(cl.strPort, QString::fromUtf8(c.port)) << c.argument;
        EXPECT_FALSE(cl.bUsageError) << c.argument;
    }
}

TEST(CommandLine, UsageTextIsTwelveLinesEachEndedByALineFeed)
{
    // Compared as one string, so the column spaces, the blank second line and the final line feed
    // all count. A switch added to the usage text must be added here as well.
    const QString expected = QString::fromUtf8(
        "hemra [options]\n"
        "\n"
        "options:\n"
        "/Type <type>     指定仪器类型\n"
        "/Title <title>   指定窗口标题\n"
        "/Owner <hwnd> <hprocess>  父窗口句柄及父进程句柄\n"
        "/COM<n>          指定串口, n = 1, 2, 3, ...\n"
        "/OpenTestOnly    只连接测试板\n"
        "/OpenPortOnly    只打开串口, 不连接仪器\n"
        "/Sim             模拟测试\n"
        "/color <color>     外观颜色\n"
        "/?               显示本信息\n");
    EXPECT_EQ(UsageText(), expected);
}
