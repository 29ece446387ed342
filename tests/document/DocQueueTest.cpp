#include "DocFixture.h"

#include "platform/DaoException.h"

namespace {

QStringList enqueued(const QStringList &calls)
{
    return calls.filter(QStringLiteral("Enqueue"));
}

} // namespace

using DocQueue = DocFixture;

TEST_F(DocQueue, GetHoleStopsAtTheModelsPositions)
{
    TestDoc &d = makeDoc("Bexan");
    EXPECT_EQ(d.GetHole(-1), nullptr);
    EXPECT_EQ(d.GetHole(45), nullptr);   // 90 objects exist, the model has 45
    EXPECT_EQ(d.GetHole(44), &d.holes[44]);
    EXPECT_EQ(d.holes[44].nIndex, 44);
}

// Sample numbers: a new test takes the kind's counter; one waiting or in a run keeps its
// number whatever its state, the counters untouched; a finished one gets a new number.
TEST_F(DocQueue, SampleNumbersOfQueueing)
{
    struct Case
    {
        const char *what;
        int state;
        quint32 code;
        int serial;
        bool advance;
        int expectSerial;
        int expectNext[2];
    };
    const Case cases[] = {
        {"idle whole blood", 0, 0, -1, false, 10, {11, 20}},
        {"idle plasma", 0, 1, -1, false, 20, {10, 21}},
        {"waiting", 1, 0, -1, false, 5, {10, 20}},
        {"being mixed", 3, 0, -1, false, 5, {10, 20}},
        {"testing", 5, 0, -1, false, 5, {10, 20}},
        {"finished", 6, 0, -1, false, 10, {11, 20}},
        {"given, advancing", 0, 1, 33, true, 33, {10, 34}},
        {"given, not advancing", 0, 0, 33, false, 33, {10, 20}},
    };
    for (const Case &c : cases) {
        TestDoc &d = makeDoc("Bexan");
        d.bInitDone = true;
        d.nNextSerial[0] = 10;
        d.nNextSerial[1] = 20;
        CHole &hole = d.holes[4];
        hole.nState = c.state;
        hole.nSerial = 5;
        hole.nCode = 0;
        if (c.state >= 1 && c.state <= 5)
            d.queue.Add(4);
        ASSERT_TRUE(d.QueueTest(4, c.code, c.serial, false, c.advance)) << c.what;
        EXPECT_EQ(hole.nSerial, c.expectSerial) << c.what;
        EXPECT_EQ(d.nNextSerial[0], c.expectNext[0]) << c.what;
        EXPECT_EQ(d.nNextSerial[1], c.expectNext[1]) << c.what;
        EXPECT_EQ(d.queue.Find(4), 0) << c.what;
        // The code changes only before the run takes the position.
        EXPECT_EQ(hole.nCode, c.state < 2 || c.state == 6 ? c.code : 0u) << c.what;
        EXPECT_EQ(hole.nState, c.state == 0 || c.state == 6 ? 1 : c.state) << c.what;
    }
}

// Whole blood and capillary plasma alternate, never ahead of a started entry.
TEST_F(DocQueue, ParallelInsertionAlternatesTheChannels)
{
    for (bool bStarted : {false, true}) {
        TestDoc &d = makeDoc("BexanPlus");
        d.bInitDone = true;
        const int A = 1, B = 2, C = 3, D = 4;
        ASSERT_TRUE(d.QueueTest(A, 0, -1, false, false));
        d.holes[A].nState = 2;
        ASSERT_TRUE(d.QueueTest(B, 0, -1, false, false));
        if (bStarted)
            d.holes[B].nState = 3;
        calls.clear();
        ASSERT_TRUE(d.QueueTest(C, 0x10001, -1, false, false));
        ASSERT_TRUE(d.QueueTest(D, 0, -1, false, false));
        QList<int> order;
        for (int i = 0; i < d.queue.GetSize(); ++i)
            order << int(d.queue[i]);
        if (!bStarted) {
            EXPECT_EQ(order, (QList<int>{A, C, B, D}));
            // C went to index 1: the first two are offered again.
            EXPECT_EQ(enqueued(calls), (QStringList{"Enqueue 1", "Enqueue 3"}));
        } else {
            EXPECT_EQ(order, (QList<int>{A, B, C, D}));
            EXPECT_TRUE(enqueued(calls).isEmpty());
        }
        EXPECT_EQ(d.holes[C].nCode, 0x10001u);
    }
}

TEST_F(DocQueue, MoveInQueue)
{
    TestDoc &d = makeDoc("Bexan");
    for (int p : {1, 2, 3, 4}) {
        d.queue.Add(p);
        d.holes[p].nState = 1;
    }
    calls.clear();
    EXPECT_EQ(d.MoveInQueue(1, 1), 0);   // index 0 to 1: nothing moves
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(d.MoveInQueue(9, 0), -1);

    view.hints.clear();
    EXPECT_EQ(d.MoveInQueue(4, 0), 0);
    EXPECT_EQ(d.queue.Find(4), 0);
    EXPECT_EQ(d.queue.Find(3), 3);
    EXPECT_EQ(calls, (QStringList{"Enqueue 4", "Enqueue 1"}));
    // The entry pushed out of the first two.
    EXPECT_EQ(view.hints, (QList<QPair<int, int>>{{CHemraDoc::HINT_POSITION_STATE, 2}}));

    // Nothing goes ahead of a started entry, and a started entry stays.
    d.holes[4].nState = 2;
    EXPECT_EQ(d.MoveInQueue(4, 3), 0);
    EXPECT_EQ(d.MoveInQueue(3, 0), 1);
    EXPECT_EQ(d.queue[1], 3u);
    EXPECT_EQ(d.MoveInQueue(1, 99), 3);
    EXPECT_EQ(d.queue[3], 1u);
}

TEST_F(DocQueue, CancelTest)
{
    TestDoc &d = makeDoc("Bexan");
    d.bInitDone = true;
    for (int p : {1, 2, 3})
        ASSERT_TRUE(d.QueueTest(p, 0, 100 + p, false, false));
    d.holes[1].nState = 3;
    d.pCmd->runDeque = {1, 2};
    // The record of position 2 is the current one.
    ASSERT_NE(host.GetTestRecord(102, QDate::currentDate(), true), nullptr);
    d.pCurrent = record(102);
    calls.clear();
    view.hints.clear();

    d.CancelTest(1);   // being mixed: the command layer has it
    EXPECT_EQ(d.holes[1].nState, 3);
    EXPECT_TRUE(calls.isEmpty());

    d.CancelTest(2);
    EXPECT_EQ(d.holes[2].nState, 0);
    EXPECT_EQ(d.queue.Find(2), -1);
    EXPECT_EQ(d.pCmd->runDeque, (std::deque<int>{1}));
    EXPECT_EQ(d.pCurrent, nullptr);
    EXPECT_EQ(view.kinds(), (QList<int>{CHemraDoc::HINT_RECORD_CLOSING, CHemraDoc::HINT_CURRENT_RECORD,
                                        CHemraDoc::HINT_POSITION_STATE}));
    EXPECT_EQ(calls, QStringList{"Enqueue 3"});   // the first waiting one

    d.holes[3].nState = 6;
    d.CancelTest(3);
    EXPECT_EQ(d.holes[3].nState, 0);
}

// The first test on an autosampler model starts the initialisation; the position is offered
// only when the queue is resumed.
TEST_F(DocQueue, FirstTestWaitsForTheInitialisation)
{
    TestDoc &d = makeDoc("Bexani");
    ASSERT_TRUE(d.QueueTest(5, 0, -1, false, false));
    EXPECT_EQ(d.seams, QStringList{"StartInitThread"});
    EXPECT_TRUE(enqueued(calls).isEmpty());
    d.bInitDone = true;
    d.SetPaused(false);
    EXPECT_EQ(enqueued(calls), QStringList{"Enqueue 5"});
    ASSERT_TRUE(d.QueueTest(6, 0, -1, false, false));
    EXPECT_EQ(enqueued(calls), (QStringList{"Enqueue 5", "Enqueue 5", "Enqueue 6"}));
}

TEST_F(DocQueue, EnsureReadyAsksAndConnects)
{
    TestDoc &d = makeDoc("Bexan", false);
    prompter().answer(IDNO);
    EXPECT_FALSE(d.EnsureReady(true));
    EXPECT_EQ(prompter().messages(), QStringList{"还没有联机! 是否现在联机?"});
    EXPECT_EQ(prompter().calls()[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(d.seams.isEmpty());

    d.onConnect = [this](TestDoc &self) { self.pCmd = std::make_unique<RecordingCmd>(calls); };
    prompter().answer(IDYES);
    EXPECT_TRUE(d.EnsureReady(true));
    EXPECT_EQ(d.seams, QStringList{"Connect"});

    // Not initialised: asked, and still not ready after a failed initialisation.
    d.bInitialised = false;
    prompter().clear();
    prompter().answer(IDYES);
    EXPECT_FALSE(d.EnsureReady(true));
    EXPECT_EQ(prompter().messages(), QStringList{"仪器初始化失败, 是否现在初始化?"});
    EXPECT_EQ(d.seams.constLast(), "Init");
    EXPECT_FALSE(d.EnsureReady(false));
    // The simulated analyser needs no initialisation.
    host.simulated = true;
    prompter().clear();
    EXPECT_TRUE(d.EnsureReady(true));
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_F(DocQueue, QueueingNeedsACalibration)
{
    TestDoc &d = makeDoc("Bexan");
    d.pCalibration = std::make_unique<CCaliTesmar>();
    EXPECT_FALSE(d.QueueTest(1, 0, -1, false, false));
    EXPECT_EQ(prompter().messages(), QStringList{"仪器还没有标定!"});
    EXPECT_EQ(d.holes[1].nState, 0);
    host.simulated = true;
    d.bInitDone = true;
    EXPECT_TRUE(d.QueueTest(1, 0, -1, false, false));
}

// Operator text goes in as a bound value; a query that cannot open leaves the old one.
TEST_F(DocQueue, OpenQueryBindsItsValuesAndKeepsTheOldQueryOnFailure)
{
    TestDoc &d = makeDoc("Bexan");
    auto a = host.GetTestRecord(1, QDate::currentDate(), true);
    a->Edit();
    a->SetFieldValue("姓名", DaoValue("O'Brien"));
    a->Update();
    ASSERT_NE(host.GetTestRecord(2, QDate::currentDate(), true), nullptr);

    d.OpenQuery("[姓名] = ?", {DaoValue("O'Brien")});
    ASSERT_NE(d.pQuery, nullptr);
    EXPECT_EQ(d.pQuery->GetRecordCount(), 1);
    EXPECT_EQ(d.pQuery->GetFieldInt("序号"), 1);
    CHemraRecordset *old = d.pQuery.get();
    view.hints.clear();

    EXPECT_THROW(d.OpenQuery("[NoSuchColumn] = ?", {DaoValue(1)}), DaoException);
    EXPECT_EQ(d.pQuery.get(), old);
    EXPECT_TRUE(view.hints.isEmpty());
}

// An edit of the current record that changes its number moves the position's number and,
// on autosampler models, the counter of its kind.
TEST_F(DocQueue, EditedRecordNumberReachesThePosition)
{
    TestDoc &d = makeDoc("Bexan");
    d.bInitDone = true;
    ASSERT_TRUE(d.QueueTest(7, 1, 3, false, false));
    ASSERT_NE(host.GetTestRecord(3, QDate::currentDate(), true), nullptr);
    d.SelectHole(7);
    ASSERT_NE(d.pCurrent, nullptr);
    d.pCurrent->Edit();
    d.pCurrent->SetFieldValue("序号", DaoValue(8));
    d.pCurrent->Update();
    RecordingView editor;
    d.AddView(&editor);
    view.hints.clear();

    d.OnCurrentRecordEdited(&editor, d.pCurrent.get());
    EXPECT_EQ(d.holes[7].nSerial, 8);
    EXPECT_EQ(d.nNextSerial[1], 9);
    EXPECT_EQ(view.hints, (QList<QPair<int, int>>{{CHemraDoc::HINT_SERIAL_CHANGED, 7},
                                                  {CHemraDoc::HINT_CURRENT_RECORD, -1}}));
    EXPECT_TRUE(editor.hints.isEmpty());   // the sender is not told
}

TEST_F(DocQueue, CurrentRecordFollowsTheSelectedPosition)
{
    TestDoc &d = makeDoc("Bexan");
    d.bInitDone = true;
    ASSERT_TRUE(d.QueueTest(2, 0, 12, false, false));
    auto made = host.GetTestRecord(12, QDate::currentDate(), true);
    const int id = made->GetFieldInt("TestDataID");
    view.hints.clear();

    d.SelectHole(2);
    ASSERT_NE(d.pCurrent, nullptr);
    EXPECT_EQ(d.pCurrent->GetFieldInt("序号"), 12);
    EXPECT_EQ(view.kinds(), (QList<int>{CHemraDoc::HINT_RECORD_CLOSING, CHemraDoc::HINT_CURRENT_RECORD}));
    view.hints.clear();
    d.SelectHole(2);   // already its record
    EXPECT_TRUE(view.hints.isEmpty());
    d.RefreshRecord(id + 1);
    EXPECT_TRUE(view.hints.isEmpty());
    d.RefreshRecord(id);
    EXPECT_EQ(view.kinds(), QList<int>{CHemraDoc::HINT_CURRENT_RECORD});

    view.hints.clear();
    d.SelectHole(5);   // idle: no record
    EXPECT_EQ(d.nCurrentHole, 5);
    EXPECT_EQ(d.pCurrent, nullptr);
    EXPECT_EQ(view.kinds(), (QList<int>{CHemraDoc::HINT_RECORD_CLOSING, CHemraDoc::HINT_CURRENT_RECORD}));
}

// The operation pane's start on a single-position model: the record of position 0's
// number is made, the position tests, the counter moves past it.
TEST_F(DocQueue, StartSingleTestMakesTheRecordAndStarts)
{
    TestDoc &d = makeDoc("AvrelPlus");
    d.holes[0].nSerial = 4;
    ASSERT_TRUE(d.StartSingleTest(0x10001));
    ASSERT_NE(d.pCurrent, nullptr);
    EXPECT_EQ(d.pCurrent->GetFieldInt("序号"), 4);
    EXPECT_NE(record(4), nullptr);
    EXPECT_EQ(d.holes[0].nState, 5);
    EXPECT_EQ(d.holes[0].nCode, 0x10001u);
    EXPECT_EQ(d.nNextSerial[1], 5);
    EXPECT_EQ(calls, QStringList{"StartTest 10001 0"});
    EXPECT_EQ(view.kinds(), QList<int>{CHemraDoc::HINT_CURRENT_RECORD});
}

TEST_F(DocQueue, DrainFaultSoundsTheAlarmAndSaysSo)
{
    TestDoc &d = makeDoc("Bexani");
    d.OnDrainFault();
    EXPECT_EQ(d.seams, QStringList{"AlarmOn"});
    EXPECT_EQ(prompter().messages(), QStringList{"仪器检测到机芯排水故障，请排除后继续！"});
    EXPECT_EQ(prompter().calls()[0].type, MB_ICONSTOP);
}
