// The calibration as the document takes it at start: from "CaliBox.setting" in the save
// folder, then from the test unit's memory on the simulated analyser, through the real
// connection (whose monitor thread runs).
#include "CmdFixture.h"

#include "model/SettingFolders.h"

#include <QDir>
#include <QFile>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// Version-4 blobs of two standards (nominals 2.5 and 8) with p0 1.25, b 3, d 250, p1 0.75,
// p2 0.5, a 1.5, c 100; the damaged ones differ from the good one in one number each.
const char *const kTail = "0000a03f" "00004040" "00007a43" "0000403f" "0000003f" "0000c03f" "0000c842";

QByteArray twoStandards(const char *first, const char *second)
{
    return hex("0402") + hex(first) + hex(second) + hex(kTail);
}

const char *const kLow = "00002040" "00000040" "0000803f";    // 2.5: c0 2, c1 1
const char *const kHigh = "00000041" "00004040" "00000040";   // 8: c0 3, c1 2

void writeCalibrationFile(const QByteArray &blob)
{
    const QString path = SaveFolder() + QStringLiteral("CaliBox.setting");
    QDir().mkpath(SaveFolder());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const quint32 n = quint32(blob.size());
    file.write(QByteArray(1, char(n & 0xFF)) + char(n >> 8) + QByteArray(2, '\0') + blob);
}

} // namespace

class DocCalibration : public CmdFixture
{
protected:
    void TearDown() override
    {
        tdoc.reset();
        CmdFixture::TearDown();
    }
    // A new document on the simulated analyser, as the program opens it at start.
    ThreadDoc &open()
    {
        tdoc.reset();
        modelScope.reset();
        modelScope = std::make_unique<CaliFixture::ModelScope>("Bexan");
        tdoc = std::make_unique<ThreadDoc>(host);
        tdoc->makeCmd = [this] { return make<CCmd485>("Bexan"); };
        prompter().clear();
        EXPECT_TRUE(tdoc->OnNewDocument());
        return *tdoc;
    }

    std::unique_ptr<ThreadDoc> tdoc;
};

// A calibration that is damaged, whether in the file or in the analyser's memory, is not
// taken: the operator is told that the analyser has no calibration, and no test can be
// queued, as when there is none. A good one from either place is taken.
TEST_F(DocCalibration, DamagedCalibrationIsRefusedFromTheFileAndFromTheUnit)
{
    const QString notCalibrated = QStringLiteral("仪器还没有标定!");
    const struct
    {
        const char *what;
        QByteArray blob;
    } damaged[] = {
        {"NaN nominal", twoStandards("0000c07f" "00000040" "0000803f", kHigh)},
        {"equal nominals", twoStandards("00000041" "00000040" "0000803f", kHigh)},
        {"falling nominals", twoStandards(kHigh, kLow)},
        {"coefficient 1e30", twoStandards("00002040" "caf24971" "0000803f", kHigh)},
        {"coefficient -1e30", twoStandards(kLow, "00000041" "caf249f1" "00000040")},
        {"NaN p0", hex("0402") + hex(kLow) + hex(kHigh) + hex("0000c07f") + hex(kTail).mid(4)},
    };
    for (bool fromFile : {true, false}) {
        for (const auto &c : damaged) {
            SCOPED_TRACE(std::string(c.what) + (fromFile ? " in the file" : " in the unit"));
            QFile::remove(SaveFolder() + QStringLiteral("CaliBox.setting"));
            if (fromFile)
                writeCalibrationFile(c.blob);
            sim.setMemory('A', SimUnits::testUnitImage(fromFile ? QByteArray() : c.blob));
            ThreadDoc &d = open();
            EXPECT_EQ(prompter().messages(), QStringList{notCalibrated});
            EXPECT_FALSE(d.pCalibration->IsCalibrated());
            EXPECT_EQ(d.pCalibration->GetStandardCount(), 0);
            prompter().clear();
            EXPECT_FALSE(d.QueueTest(1, 0, -1, false, false));
            EXPECT_EQ(prompter().messages(), QStringList{notCalibrated});
        }
    }

    const QByteArray good = twoStandards(kLow, kHigh);
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "good file" : "good unit");
        QFile::remove(SaveFolder() + QStringLiteral("CaliBox.setting"));
        if (fromFile)
            writeCalibrationFile(good);
        sim.setMemory('A', SimUnits::testUnitImage(fromFile ? QByteArray() : good));
        ThreadDoc &d = open();
        EXPECT_TRUE(prompter().messages().isEmpty());
        EXPECT_TRUE(d.pCalibration->IsCalibrated());
        EXPECT_EQ(d.pCalibration->saveBlob(), good);
    }

    // A damaged calibration in the unit leaves the good one of the file in place.
    writeCalibrationFile(good);
    sim.setMemory('A', SimUnits::testUnitImage(damaged[1].blob));
    ThreadDoc &d = open();
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_EQ(d.pCalibration->saveBlob(), good);
}
