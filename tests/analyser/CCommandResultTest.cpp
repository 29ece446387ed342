/*
 * Checks how a command's result code becomes operator text, an exception and a message box. The
 * same code passes through FormatCommandResult, the failure test and ThrowIfFailed, and
 * CDeviceException must hand it back unchanged with its frames. The message box case relies on the
 * shared scripted prompter, which records each box instead of showing it.
 */
#include "analyser/CDeviceException.h"
#include "analyser/COverflowException.h"
#include "analyser/CStringException.h"

#include "support/CScriptedPrompter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(CCommandResult, FormatNamesCodeDescriptionUnitAndFrames)
{
    // 0x418001 carries the unit letter 0x41, 'A', above the unit's status 0x8001. The frames'
    // closing CR must come out as the visible text \x0D.
    CCommandResult result(0x418001);
    result.strSent = ">AB4443\r";
    result.strReceived = ">AB8001xxxx\r";
    EXPECT_EQ(FormatCommandResult(result),
              QStringLiteral("代码:0x00418001\n描述:机芯测速传感器错误.\n地址:A\n"
                             "发送:>AB4443\\x0D\n接收:>AB8001xxxx\\x0D\n"));

    // A null address means the text must have no address line, even when the code holds a letter:
    // 0x80420001 contains 0x42, 'B', but is a transport code, while the unit error 0x428107 does
    // name B.
    struct Case { quint32 code; const char *text; const char *address; };
    const Case cases[] = {
        {0x80420001, "通讯超时.", nullptr},                 // transport: letter only in the code
        {0x80410002, "返回数据帧格式错误或CRC错误.", nullptr},
        {0x80000004, "通讯资源已经释放.", nullptr},
        {0x428107, "未检测到液面.", "B"},
        {0x438001, "不明错误.", "C"},                       // unit error not in the table
        {0x80410009, "不明错误.", nullptr},
        {0x8000, "不明错误.", nullptr},                     // no unit byte, no address line
    };
    for (const Case &c : cases) {
        const QString text = FormatCommandResult(CCommandResult(int(c.code)));
        EXPECT_TRUE(text.startsWith(QString::asprintf("代码:0x%08X\n描述:", c.code) + QString::fromUtf8(c.text) + "\n"))
            << text.toStdString();
        EXPECT_EQ(text.contains("地址:"), c.address != nullptr) << text.toStdString();
        if (c.address) {
            EXPECT_TRUE(text.contains(QStringLiteral("\n地址:") + c.address + "\n"));
        }
    }
}

TEST(CCommandResult, FailureMaskAndThrowIfFailed)
{
    // A successful exchange returns its reply length as the code, so plain values up to 0x7FFF
    // must not count as failures.
    EXPECT_FALSE(CCommandResult(12).Failed());
    EXPECT_TRUE(CCommandResult(0x418001).Failed());
    EXPECT_TRUE(CCommandResult(int(0x80410001u)).Failed());
    EXPECT_NO_THROW(ThrowIfFailed(CCommandResult(0x7FFF)));
    try {
        CCommandResult failed(int(0x80410001u));
        failed.strSent = ">AB4443\r";
        ThrowIfFailed(failed);
        FAIL() << "no exception";
    } catch (const CDeviceException &e) {
        EXPECT_EQ(e.GetResult().nCode, int(0x80410001u));
        EXPECT_EQ(e.GetResult().strSent, ">AB4443\r");
        unsigned help = 0;
        char buffer[256];
        EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof buffer, &help));
        // The help context is the result code itself, read as unsigned because transport codes are
        // negative as int.
        EXPECT_EQ(help, 0x80410001u);
        EXPECT_EQ(QString::fromUtf8(buffer), FormatCommandResult(e.GetResult()));
    }
}

TEST(CCommandResult, ErrorMessageIsCutToTheBufferWithoutSplittingCharacters)
{
    const CStringException plain(QStringLiteral("connection lost on the bus"));
    const COverflowException overflow;
    // One byte goes to the terminating NUL, so 15 remain, exactly the length of "connection lost".
    char buffer[16];
    ASSERT_TRUE(plain.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "connection lost");
    ASSERT_TRUE(overflow.GetErrorMessage(buffer, sizeof buffer));
    // "机芯液面溢出!" is 3 bytes a character: five whole characters fit in 15 bytes.
    EXPECT_EQ(QString::fromUtf8(buffer), QStringLiteral("机芯液面溢"));
    // Four usable bytes hold one three-byte character; the spare byte stays unused rather than
    // taking part of the next one.
    ASSERT_TRUE(overflow.GetErrorMessage(buffer, 5));
    EXPECT_EQ(QString::fromUtf8(buffer), QStringLiteral("机"));
    EXPECT_THROW(ThrowStringException("x"), CStringException);
}

// Each exception shows its own message; the overflow always with the error icon.
TEST(CCommandResult, ReportErrorShowsTheMessageInABox)
{
    // The prompter outlives a single test, so earlier calls would upset the count of three below.
    TestEnv::prompter().clear();
    CCommandResult timeout(TransportCode(TransportTimeout, 'B'));
    const CDeviceException device(timeout);
    const CStringException text(QStringLiteral("连接控制组件失败!"));
    const COverflowException overflow;
    device.ReportError();
    text.ReportError(MB_OKCANCEL | MB_ICONWARNING);
    // The requested buttons and icon are both ignored: the box still comes out as MB_OK with
    // MB_ICONERROR.
    overflow.ReportError(MB_YESNO | MB_ICONQUESTION);
    const QList<CScriptedPrompter::Call> calls = TestEnv::prompter().calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].text, FormatCommandResult(timeout));
    EXPECT_EQ(calls[0].type, MB_OK);
    EXPECT_EQ(calls[1].text, QStringLiteral("连接控制组件失败!"));
    EXPECT_EQ(calls[1].type, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(calls[2].text, QStringLiteral("机芯液面溢出!"));
    EXPECT_EQ(calls[2].type, MB_OK | MB_ICONERROR);
}
