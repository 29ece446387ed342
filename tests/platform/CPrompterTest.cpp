/*
 * Tests what the operator is asked: the answer derived from message-box flags, the queue that
 * holds boxes back until the main window is up, and the scripted prompter that stands in for a
 * screen. In the queue tests a CQueuedPrompter wraps a CScriptedPrompter, so a box reaches the
 * latter on setMainWindowUp or flush, and its call list shows what arrived and in which order. An
 * answer has to be scripted before the call that uses it.
 */
#include "platform/CPrompter.h"
#include "platform/CQueuedPrompter.h"
#include "support/CScriptedPrompter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <thread>

TEST(CPrompter, DefaultAnswerFollowsTheDefaultButton)
{
    struct Case { UINT type; int answer; };
    const Case cases[] = {
        {MB_OK | MB_ICONSTOP, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},   // no third button: the first
    };
    for (const Case &c : cases)
        EXPECT_EQ(CPrompter::defaultAnswer(c.type), c.answer) << std::hex << c.type;
}

TEST(CQueuedPrompter, QueuesUntilTheMainWindowIsUpThenShowsInOrder)
{
    CScriptedPrompter screen;
    CQueuedPrompter prompter(screen);
    // Meant for the boxes setMainWindowUp shows; their callers already got -1, so this answer
    // reaches none of them.
    screen.answer(IDNO);

    EXPECT_EQ(prompter.messageBox("OLE", "", MB_ICONSTOP), -1);
    EXPECT_EQ(prompter.messageBox("继续吗?", "Hemra", MB_YESNO), -1);   // neither IDYES nor IDOK
    EXPECT_TRUE(screen.calls().isEmpty());
    ASSERT_EQ(prompter.queued().size(), 2);

    prompter.setMainWindowUp();
    ASSERT_EQ(screen.calls().size(), 2);
    EXPECT_EQ(screen.messages(), (QStringList{"OLE", "继续吗?"}));
    EXPECT_EQ(screen.calls()[0].type, MB_ICONSTOP);
    EXPECT_EQ(screen.calls()[1].caption, "Hemra");
    EXPECT_TRUE(prompter.queued().isEmpty());

    // Once up, the operator's answer comes back at once.
    screen.answer(IDNO);
    EXPECT_EQ(prompter.messageBox("删除?", "", MB_YESNO), IDNO);
}

TEST(CQueuedPrompter, AnAbandonedStartShowsTheQueueBeforeTheEnd)
{
    CScriptedPrompter screen;
    {
        CQueuedPrompter prompter(screen);
        prompter.messageBox("usage", "", MB_OK);
        prompter.messageBox("DAO error", "", MB_OK);
        screen.answerFile("/tmp/x.ptp");
        EXPECT_EQ(prompter.openFileName(nullptr, "open", "/tmp", "*.ptp"), "/tmp/x.ptp");   // not queued
        // Shows the two waiting boxes without marking the main window as up, so "later" is queued
        // again and needs a second flush.
        prompter.flush();
        EXPECT_FALSE(prompter.isMainWindowUp());
        EXPECT_EQ(prompter.messageBox("later", "", MB_OK), -1);
        prompter.flush();
    }
    // Checked after the prompter is destroyed: three messages mean its end repeats nothing already
    // flushed.
    EXPECT_EQ(screen.messages(), (QStringList{"usage", "DAO error", "later"}));
}

TEST(CScriptedPrompter, IsInstalledForEveryTestAndServesWorkerThreads)
{
    CScriptedPrompter &scripted = TestEnv::prompter();
    EXPECT_EQ(&CPrompter::instance(), &scripted);
    scripted.answer(IDIGNORE);
    int answer = 0;
    std::thread worker([&] { answer = AfxMessageBox("单元错误", MB_ABORTRETRYIGNORE); });
    worker.join();
    EXPECT_EQ(answer, IDIGNORE);
    // With no answer scripted, the flags decide: the second button of Yes/No is IDNO.
    EXPECT_EQ(AfxMessageBox("no answer scripted", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_FALSE(CPrompter::instance().printDialog(nullptr, nullptr));
    EXPECT_TRUE(CPrompter::instance().openUrl(QUrl::fromLocalFile("/tmp/report.html")));
    // Two message boxes, the print dialog and the URL, hence index 3 for the last.
    ASSERT_EQ(scripted.calls().size(), 4);
    EXPECT_EQ(scripted.calls()[3].kind, CScriptedPrompter::Kind::OpenUrl);
    EXPECT_EQ(scripted.calls()[3].text, "file:///tmp/report.html");
}
