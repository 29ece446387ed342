/*
 * Checks how parameter blocks travel between the working copies and the memory of simulated units.
 * The tests climb from single chunks in ReadBlock and WriteBlock, through CDeviceStream, which
 * gives a unit's memory a stream position, to CParamTransfer, which loads, writes and verifies the
 * blocks of several units. Results are checked on both sides: the returned codes, messages and
 * parameters, and the simulator's memory and journal of requests. The journal keeps growing until
 * it is cleared, so tests that count or index requests clear it first where earlier traffic would
 * interfere.
 */
#include "FakeCalibration.h"
#include "UnitFixture.h"

#include "analyser/CDeviceStream.h"
#include "analyser/CMemoryStream.h"
#include "analyser/CParamTransfer.h"
#include "platform/Clock.h"

using Op = SimUnits::MemoryOp;
using LoadResult = CParamBlock::LoadResult;

namespace {

class BlockTransfer : public UnitFixture
{
protected:
    VirtualClock clock{0};
    // Must be declared after clock, which it refers to: members are built in this order and
    // destroyed in reverse.
    ClockOverride useClock{clock};
    FakeCalibration cali;

    void SetUp() override
    {
        // The calibration travels inside the test unit's block, so it must be attached before that
        // block is loaded or written.
        test.TestParams().setCalibration(&cali);
        for (char u : QByteArray("ABC"))
            sim.setMemory(u, SimUnits::configuredImage(u));
    }

    // The memory operations of one command over all units, in order: 'C' writes a chunk and 'D'
    // reads one.
    QList<Op> ops(char command) const
    {
        QList<Op> list;
        for (const Op &op : sim.memoryJournal())
            if (op.command == command)
                list.append(op);
        return list;
    }
};

} // namespace

// 20 bytes at 11: three chunks at 11, 19 and 27 of 8, 8 and 4 bytes, each write followed
// by a wait for the unit.
TEST_F(BlockTransfer, ChunksOfEightBytes)
{
    const QByteArray data = patternBytes(20);
    auto r = motor.WriteBlock(reinterpret_cast<const quint8 *>(data.constData()), 20, 11);
    EXPECT_EQ(r.nCode, 20);
    EXPECT_EQ(ops('C'), (QList<Op>{{'B', 'C', 11, 8}, {'B', 'C', 19, 8}, {'B', 'C', 27, 4}}));
    QByteArray order;
    for (const SimRequest &req : sim.requests())
        order += req.command;
    EXPECT_EQ(order, "CBCBCB");
    EXPECT_EQ(sim.memory('B').mid(11, 20), data);

    sim.clearJournal();
    QByteArray back(20, '\0');
    r = motor.ReadBlock(reinterpret_cast<quint8 *>(back.data()), 20, 11);
    EXPECT_EQ(r.nCode, 20);
    EXPECT_EQ(back, data);
    EXPECT_EQ(ops('D'), (QList<Op>{{'B', 'D', 11, 8}, {'B', 'D', 19, 8}, {'B', 'D', 27, 4}}));
    // Only writes are followed by the wait command 'B'; reading needs none.
    EXPECT_EQ(count('B', 'B'), 0);

    EXPECT_EQ(motor.WriteBlock(nullptr, 0, 0).nCode, 0);
}

TEST_F(BlockTransfer, AChunkThatFailsOnceIsRetried)
{
    const QByteArray data = patternBytes(16, 3);
    sim.silence('C', 'C', 1);
    EXPECT_EQ(pump.WriteBlock(reinterpret_cast<const quint8 *>(data.constData()), 16, 0).nCode, 16);
    // Sixteen bytes are two chunks: the first is sent twice because its first try goes unanswered,
    // and the second once, which makes three requests.
    EXPECT_EQ(count('C', 'C'), 3);
    EXPECT_EQ(sim.memory('C').left(16), data);

    // Ten failures of one chunk end the transfer with that chunk's result.
    sim.silence('C', 'D', 10);
    QByteArray back(16, '\0');
    // 0x43 in the code is the unit letter 'C', and the low part is the timeout. The ten requests
    // counted below are all for the first chunk; the second is never asked for.
    EXPECT_EQ(pump.ReadBlock(reinterpret_cast<quint8 *>(back.data()), 16, 0).nCode, int(0x80430001));
    EXPECT_EQ(count('C', 'D'), 10);
}

// The simulated units lay their blocks out on their own; the product reads them alike.
TEST_F(BlockTransfer, EachUnitsBlockLoadsFromItsMemory)
{
    QStringList messages;
    ASSERT_TRUE(CParamTransfer::LoadParamsFromInstrument({&test, &motor, &pump}, &messages));
    EXPECT_TRUE(messages.isEmpty());

    const CTestParams &t = test.TestParams();
    EXPECT_EQ(t.setTemperature, 365);
    EXPECT_EQ(t.zeroOffset, -3);
    EXPECT_FLOAT_EQ(t.kp, 1.5f);
    EXPECT_FLOAT_EQ(t.clockFrequency, 4000000.0f);
    EXPECT_EQ(t.serialNumber(), "HM-A-00012");
    EXPECT_EQ(cali.blob, "CAL1");
    // The length of the test block depends on its calibration, so it is read in steps: 32 bytes up
    // to the count, the count itself at 32, then the four bytes of "CAL1" and two closing bytes,
    // six in all from 33.
    EXPECT_EQ((sim.memoryJournal().mid(0, 6)),
              (QList<Op>{{'A', 'D', 0, 8}, {'A', 'D', 8, 8}, {'A', 'D', 16, 8}, {'A', 'D', 24, 8},
                         {'A', 'D', 32, 1}, {'A', 'D', 33, 6}}));

    const CMotorParams &m = motor.MotorParams();
    EXPECT_EQ(m.xSpeed, (SpeedProfile{220, 1300, 45}));
    EXPECT_EQ(m.washY, -2500);
    EXPECT_EQ(m.sensorSensitivity, 160);
    EXPECT_EQ(m.ringX[0], 1111);

    const CPumpParams &p = pump.PumpParams();
    EXPECT_EQ(p.sampleVolume, 750);
    EXPECT_EQ(p.cuttingDiscForce, 1800);
    EXPECT_EQ(p.capillaryRinseFillings, 3);
    EXPECT_EQ(p.capillaryRinseSteps, 1200);
    EXPECT_TRUE(test.IsValid() && motor.IsValid() && pump.IsValid());

    // The capillary unit keeps no block and always counts as loaded.
    CDeviceStream none(&capillary);
    EXPECT_EQ(capillary.LoadParams(none), LoadResult::Loaded);
    EXPECT_TRUE(capillary.IsValid());
}

TEST_F(BlockTransfer, AFreshUnitHasNoBlock)
{
    sim.setMemory('B', SimUnits::freshImage());
    QStringList messages;
    EXPECT_FALSE(CParamTransfer::LoadParamsFromInstrument({&motor}, &messages));
    // A unit without a block is reported as a failed read, unlike a block with a wrong CRC, which
    // is reported as invalid.
    EXPECT_EQ(messages, QStringList{"读取控制组件参数失败."});
    EXPECT_EQ(motor.MotorParams().stepsPerRevolution, 64000);
}

// A block from a unit that fails its CRC leaves the good working copy; the unit is named.
TEST_F(BlockTransfer, ABlockFailingItsCrcKeepsTheWorkingCopy)
{
    // This first load provides the good working copy that the damaged block must not replace.
    ASSERT_TRUE(CParamTransfer::LoadParamsFromInstrument({&pump}));
    QByteArray image = sim.memory('C');
    // Flipping a bit with XOR changes the byte whatever its value was.
    image[79] = char(image[79] ^ 0x10);
    sim.setMemory('C', image);
    QStringList messages;
    EXPECT_FALSE(CParamTransfer::LoadParamsFromInstrument({&pump}, &messages));
    EXPECT_EQ(messages, QStringList{"泵组件中参数无效."});
    EXPECT_EQ(pump.PumpParams().sampleVolume, 750);
    // The kept values remain readable, but the unit no longer counts as valid.
    EXPECT_FALSE(pump.IsValid());
}

TEST_F(BlockTransfer, WriteAndVerify)
{
    ASSERT_TRUE(CParamTransfer::LoadParamsFromInstrument({&test, &motor, &pump}));
    test.TestParams().setTemperature = 372;
    cali.blob = patternBytes(30);
    motor.MotorParams().mixZ = 2900;
    pump.PumpParams().mixCount = 4;
    sim.clearJournal();

    QStringList messages;
    ASSERT_TRUE(CParamTransfer::WriteParamsToInstrument({&test, &motor, &pump}, &messages));
    // The test block with 30 calibration bytes fills memory 11..64; the serial stays.
    const QByteArray a = sim.memory('A');
    EXPECT_EQ(a.left(11), SimUnits::configuredImage('A').left(11));
    EXPECT_EQ(quint8(a[32]), 30);
    EXPECT_EQ(a.mid(33, 30), cali.blob);
    // The block takes 54 bytes from address 11: 21 before the count, the count, 30 of calibration
    // and two closing bytes. That is six chunks of 8 and a seventh of 6 at 11 + 48 = 59.
    const QList<Op> writes = ops('C');
    ASSERT_GE(writes.size(), 7);
    EXPECT_EQ(writes[0], (Op{'A', 'C', 11, 8}));
    EXPECT_EQ(writes[6], (Op{'A', 'C', 59, 6}));

    // A separate parameter object is loaded from the unit, so the value checked comes from its
    // memory and not from the working copy that was written.
    CTestParams reread;
    CDeviceStream stream(&test);
    EXPECT_EQ(reread.load(stream), LoadResult::Loaded);
    EXPECT_EQ(reread.setTemperature, 372);
}

// The read-back catches a unit that stores a wrong byte, and a read-back that fails.
TEST_F(BlockTransfer, VerificationCatchesAWrongByteOrAFailedReadBack)
{
    // The write itself is answered normally, so the wrong byte at address 60 can be noticed only
    // by reading the block back.
    sim.corruptWrite('B', 60, 0x5A);
    QStringList messages;
    EXPECT_FALSE(CParamTransfer::WriteParamsToInstrument({&test, &motor, &pump}, &messages));
    EXPECT_EQ(messages, QStringList{"控制组件参数校验失败."});

    messages.clear();
    // Here -1 silences the command for good, so the retries cannot help. Writes still succeed, and
    // the message therefore names a failed read and not a failed comparison.
    sim.silence('C', 'D', -1);
    EXPECT_FALSE(CParamTransfer::WriteParamsToInstrument({&pump}, &messages));
    EXPECT_EQ(messages, QStringList{"读取泵组件参数失败."});
}

TEST_F(BlockTransfer, TooLargeCalibrationIsNotWritten)
{
    // With 222 calibration bytes the block would need 21 + 1 + 222 + 2 = 246 bytes and run from
    // address 11 to 256.
    cali.blob = patternBytes(222);
    const QByteArray before = sim.memory('A');
    QStringList messages;
    EXPECT_FALSE(CParamTransfer::WriteParamsToInstrument({&test, &motor, &pump}, &messages));
    EXPECT_EQ(messages, QStringList{"测试组件: 要保存的数据量太大, 无法保存!"});
    EXPECT_EQ(sim.memory('A'), before);
    // No unit at all is written, not even the motor and pump, whose own blocks would fit.
    EXPECT_TRUE(ops('C').isEmpty());
}

TEST_F(BlockTransfer, StreamSeeksFromStartAndCurrentOnly)
{
    // The stream starts at address 5, so moving on by 7 gives 12. A refused seek and a failed read
    // both leave the position where it was, so a caller can try again from the same place.
    CDeviceStream stream(&pump, 5);
    quint64 at = 0;
    EXPECT_EQ(stream.Seek(7, IStream::Origin::Current, &at), IStream::Status::Ok);
    EXPECT_EQ(at, 12u);
    EXPECT_EQ(stream.Seek(0, IStream::Origin::End, &at), IStream::Status::InvalidArg);
    EXPECT_EQ(stream.position(), 12u);
    char byte = 0;
    quint32 done = 0;
    EXPECT_EQ(stream.Read(&byte, 1, &done), IStream::Status::Ok);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(stream.position(), 13u);
    sim.silence('C', 'D', -1);
    EXPECT_EQ(stream.Read(&byte, 1, &done), IStream::Status::Fail);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(stream.position(), 13u);
}
