/*
 * Pins down how a CCaliTesmar calibration is stored, first as a blob of bytes and then as a file
 * holding a 4-byte length and that blob. Expected bytes are written out as hex, so a change of
 * layout, order or version shows up at once. Tests of failing input start from a filled
 * calibration, take a State of it, and compare again afterwards to prove that nothing was changed.
 * The file tests also check which messages reached the prompter and which files remain in the
 * folder.
 */
#include "CaliFixture.h"
#include "support/CScriptedPrompter.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include "calibration/CCaliTesmar.h"
#include "platform/CSettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace CaliFixture;

namespace {

// Each group of eight digits in the blobs is one little-endian float: 0000803f is 0x3f800000,
// which is 1.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// The version-4 blob of a fresh calibration: no standards, p0 1, b 1, d 1, p1 1, p2 0,
// a 0, c 0.
const char *const kDefaultBlob = "0400"
                                 "0000803f" "0000803f" "0000803f" "0000803f"
                                 "00000000" "00000000" "00000000";

// A snapshot of the values compared before and after loading. a and b are the nominal values of
// the capillary map, c and d the measured ones. Comparison is exact, and curves and coefficients
// are not part of it, so tests check those separately.
struct State
{
    int standards;
    float p0, p1, p2, a, b, c, d;
    friend bool operator==(const State &, const State &) = default;
};

State stateOf(const CCaliTesmar &cali)
{
    // The order must follow the fields of State, as the values are assigned by position.
    return {cali.GetStandardCount(), cali.GetParam(0), cali.GetParam(1), cali.GetParam(2),
            cali.GetMapNominal(0), cali.GetMapNominal(1), cali.GetMapMeasured(0), cali.GetMapMeasured(1)};
}

// Sets the parameters and the map of a state (its standard count is not touched).
void setParamsAndMap(CCaliTesmar &cali, const State &s)
{
    cali.SetParam(0, s.p0);
    cali.SetParam(1, s.p1);
    cali.SetParam(2, s.p2);
    cali.SetMapNominal(0, s.a);
    cali.SetMapNominal(1, s.b);
    cali.SetMapMeasured(0, s.c);
    cali.SetMapMeasured(1, s.d);
}

// Two standards fitted through two exact Casson points each, and a capillary map.
void buildTwoStandards(CCaliTesmar &cali)
{
    const std::vector<CPointF> first = {{1, 9}, {4, 6.25f}};    // (2 + 1/sqrt(x))^2
    const std::vector<CPointF> second = {{1, 25}, {4, 16}};     // (3 + 2/sqrt(x))^2
    // The nominal 8 is added before 2.5 on purpose of order: the blob must list standards by
    // rising nominal, not in the order they were added.
    ASSERT_TRUE(cali.AddCurve(second.data(), 2, 8.0f));
    ASSERT_TRUE(cali.AddCurve(first.data(), 2, 2.5f));
    setParamsAndMap(cali, {2, 1.25f, 0.75f, 0.5f, 1.5f, 3.0f, 100.0f, 250.0f});
}

// One byte for the version, one for the number of standards, 12 bytes per standard and 28 for
// parameters and map: 2 + 24 + 28 = 54 bytes.
const char *const kTwoStandardsBlob = "0402"
                                      "00002040" "00000040" "0000803f"   // 2.5: c0 2, c1 1
                                      "00000041" "00004040" "00000040"   // 8:   c0 3, c1 2
                                      "0000a03f"                         // p0 1.25
                                      "00004040" "00007a43"              // b 3, d 250
                                      "0000403f" "0000003f"              // p1 0.75, p2 0.5
                                      "0000c03f" "0000c842";             // a 1.5, c 100


void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the folder first, since opening a file does not; the path therefore needs a slash.
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty result as an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Least significant byte first: 54 becomes 36 00 00 00.
QByteArray lengthPrefix(quint32 n)
{
    return QByteArray(1, char(n & 0xff)) + char((n >> 8) & 0xff) + char((n >> 16) & 0xff) + char(n >> 24);
}

} // namespace

TEST(CaliBlob, GoldenBytesOfWhatIsWritten)
{
    CCaliTesmar fresh;
    // Both sides are compared as hex so that a mismatch prints readable digits.
    EXPECT_EQ(fresh.saveBlob().toHex(), hex(kDefaultBlob).toHex());

    CCaliTesmar cali;
    buildTwoStandards(cali);
    EXPECT_EQ(cali.saveBlob().toHex(), hex(kTwoStandardsBlob).toHex());

    // Asking for the size first; a short buffer is left untouched.
    char small[40];
    std::fill(std::begin(small), std::end(small), 'x');
    EXPECT_EQ(cali.ExchangeBlob(nullptr, 0, true), 54);
    // The result is the size needed, not the number of bytes written, so a caller has to compare
    // it with its buffer to know whether anything was stored.
    EXPECT_EQ(cali.ExchangeBlob(small, 40, true), 54);
    EXPECT_EQ(small[0], 'x');

    // A model without cone-plate cell stores no standards.
    ModelScope model("BexanM");
    // The count byte is 0 although cali still holds two standards, which leaves 2 + 28 = 30 bytes.
    EXPECT_EQ(cali.saveBlob().toHex(), hex("0400" "0000a03f" "00004040" "00007a43" "0000403f"
                                           "0000003f" "0000c03f" "0000c842").toHex());
}

TEST(CaliBlob, ReadsEveryVersion)
{
    // One standard (nominal 8, c0 3, c1 2), then what each version adds.
    const QByteArray standard = hex("00000041" "00004040" "00000040");
    // consumed is the number of bytes the version defines, which may be less than the blob holds:
    // the version 1 case ends in two extra bytes that are ignored.
    struct Case
    {
        const char *what;
        QByteArray blob;
        int consumed;
        State expected;
    };
    // Sizes grow from 2 + 12 = 14 by 4 for p0, by 8 for b and d, and by 16 for p1, p2, a and c.
    // What a version lacks keeps its old value, except that version 3 sets a and c to 0.
    const Case cases[] = {
        {"version 0", hex("0001") + standard, 14, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"version 1", hex("0101") + standard + hex("ffff"), 14, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"version 2: p0", hex("0201") + standard + hex("0000a03f"), 18, {1, 1.25f, 3, 4, 5, 6, 7, 8}},
        {"version 3: p0, b, d; a = c = 0",
         hex("0301") + standard + hex("0000a03f" "00004040" "00007a43"), 26, {1, 1.25f, 3, 4, 0, 3, 0, 250}},
        {"version 4: everything", hex("0401") + standard + hex("0000a03f" "00004040" "00007a43" "0000403f"
                                                                 "0000003f" "0000c03f" "0000c842"),
         42, {1, 1.25f, 0.75f, 0.5f, 1.5f, 3, 100, 250}},
    };
    for (const Case &c : cases) {
        CCaliTesmar cali;
        // Parameters and map all off their defaults, to see what an older version leaves.
        setParamsAndMap(cali, {0, 2, 3, 4, 5, 6, 7, 8});
        // A copy, because ExchangeBlob serves both directions and takes a writable buffer.
        QByteArray blob = c.blob;
        EXPECT_EQ(cali.ExchangeBlob(blob.data(), int(blob.size()), false), c.consumed) << c.what;
        EXPECT_EQ(stateOf(cali), c.expected) << c.what;
        // Stops the test if there is no standard, since GetStandard(0) follows.
        ASSERT_EQ(cali.GetStandardCount(), 1);
        // Loaded standards carry their model but no curves.
        EXPECT_EQ(cali.GetStandard(0).GetNominal(), 8.0f);
        EXPECT_EQ(cali.GetStandard(0).GetCoefficients(), (std::vector<float>{3, 2}));
        // A loaded standard still counts as one curve, but there is no curve to return for it.
        EXPECT_EQ(cali.GetCurveCount(), 1);
        EXPECT_EQ(cali.GetCurve(0), nullptr);
        EXPECT_EQ(cali.GetZeroStandard(), nullptr);
    }
}

TEST(CaliBlob, RefusesShortUnknownOversizedAndDamagedBlobs)
{
    const QByteArray full = hex(kTwoStandardsBlob);
    // result is -1 for a blob that is too short or holds unusable values and -2 for an unknown
    // version.
    struct Case { const char *what; QByteArray blob; int result; };
    // The decay rate at shear rate s is (c0 + c1 / sqrt(s))^2 and has to fit a float, whose limit
    // is about 3.4e38. With c1 = 2e19 it is 4e38 at 1 1/s, but only about 1.7e36 at 240 1/s, so
    // checking the upper end alone would miss it. In the version 2 case 17 bytes are given where
    // 18 are needed.
    const Case cases[] = {
        {"empty", QByteArray(), -1},
        {"one byte", hex("04"), -1},
        {"version 4 one byte short", full.left(full.size() - 1), -1},
        {"version 2 short", hex("0201") + QByteArray(15, '\0'), -1},
        {"version 5", hex("0500") + QByteArray(40, '\0'), -2},
        // 41 standards fit a version-1 blob of 494 bytes but could not be written back.
        {"too many standards", hex("0129") + QByteArray(12 * 41, '\0'), -1},
        // Standards that no lookup can use: c0 NaN, c1 infinite.
        {"NaN coefficient", hex("0101" "00002041" "0000c07f" "0000803f"), -1},
        {"infinite coefficient", hex("0101" "00002041" "0000803f" "000080ff"), -1},
        // Standards that cannot define the lookup: the nominals must rise, each more than
        // 0.00001 above the one before.
        {"NaN nominal", hex("0102" "0000c07f" "00000040" "0000803f" "00000041" "00004040" "00000040"), -1},
        {"equal nominals", hex("0102" "00000041" "00000040" "0000803f" "00000041" "00004040" "00000040"), -1},
        {"nominals 0.000005 apart",
         hex("0102" "00000041" "00000040" "0000803f" "05000041" "00004040" "00000040"), -1},
        {"falling nominals", hex("0102" "00000041" "00004040" "00000040" "00002040" "00000040" "0000803f"), -1},
        // Coefficients whose decay rate is not finite somewhere between 1 and 240 1/s.
        {"coefficient 1e30", hex("0102" "00002040" "caf24971" "0000803f" "00000041" "00004040" "00000040"), -1},
        {"coefficient -1e30", hex("0102" "00002040" "00000040" "caf249f1" "00000041" "00004040" "00000040"), -1},
        {"c1 2e19: finite at 240 1/s, not at 1 1/s",
         hex("0102" "00002040" "00000000" "23c78a5f" "00000041" "00004040" "00000040"), -1},
        // Parameters and map points that are no numbers.
        {"NaN p0", hex("0402" "00002040" "00000040" "0000803f" "00000041" "00004040" "00000040"
                       "0000c07f" "00004040" "00007a43" "0000403f" "0000003f" "0000c03f" "0000c842"), -1},
        {"infinite map point d", hex("0402" "00002040" "00000040" "0000803f" "00000041" "00004040" "00000040"
                                     "0000a03f" "00004040" "0000807f" "0000403f" "0000003f" "0000c03f" "0000c842"), -1},
        {"infinite p2", hex("0402" "00002040" "00000040" "0000803f" "00000041" "00004040" "00000040"
                            "0000a03f" "00004040" "00007a43" "0000403f" "0000807f" "0000c03f" "0000c842"), -1},
    };
    for (const Case &c : cases) {
        CCaliTesmar cali;
        // Filled beforehand, so that a load which stores some values before refusing the rest
        // would be noticed.
        buildTwoStandards(cali);
        const State before = stateOf(cali);
        QByteArray blob = c.blob;
        EXPECT_EQ(cali.ExchangeBlob(blob.data(), int(blob.size()), false), c.result) << c.what;
        EXPECT_EQ(stateOf(cali), before) << c.what;
        EXPECT_EQ(cali.GetCurveCount(), 2) << c.what;
        QString error;
        // The same bytes must also fail through loadBlob, which has to give a reason.
        EXPECT_FALSE(cali.loadBlob(c.blob, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(CaliBlob, ByteInterfaceRoundTrip)
{
    CCaliTesmar cali;
    buildTwoStandards(cali);
    CCaliTesmar copy;
    ASSERT_TRUE(copy.loadBlob(cali.saveBlob()));
    EXPECT_EQ(stateOf(copy), stateOf(cali));
    EXPECT_EQ(copy.saveBlob(), cali.saveBlob());
    // Lookup works from the stored coefficients, so the copy needs no curves. At 25 1/s the
    // standards decay at 4.84 and 11.56; the rate 20 lies above both, so the line through them is
    // extended.
    EXPECT_FLOAT_EQ(copy.Lookup({25, 20}), cali.Lookup({25, 20}));

    CCaliBox base;   // the plain box has no blob
    EXPECT_TRUE(base.saveBlob().isEmpty());
}

TEST(CaliFile, RoundTripThroughTheSaveFolder)
{
    const QString folder = TestEnv::root() + QStringLiteral("saved/");
    // DefaultFile takes its folder from this setting, so it has to be written before Save and Load
    // are called without a path.
    CSettingsStore(CSettingsStore::kWorkstation).WriteProfileString(QStringLiteral("Settings"),
                                                                     QStringLiteral("SavePath"), folder);
    EXPECT_EQ(CCaliBox::DefaultFile(), folder + QStringLiteral("CaliBox.setting"));

    CCaliTesmar cali;
    buildTwoStandards(cali);
    ASSERT_TRUE(cali.Save());
    EXPECT_EQ(readFile(folder + QStringLiteral("CaliBox.setting")).toHex(),
              (lengthPrefix(54) + hex(kTwoStandardsBlob)).toHex());
    // No temporary file may remain beside the saved one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("CaliBox.setting")});

    CCaliTesmar loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(stateOf(loaded), stateOf(cali));
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
}

TEST(CaliFile, DefaultFolderIsSettingsInTheProgramFolder)
{
    EXPECT_EQ(CCaliBox::DefaultFile(), TestEnv::programFolder() + QStringLiteral("Settings/CaliBox.setting"));
    CCaliTesmar cali;
    EXPECT_FALSE(cali.Load());   // no file yet: silent, defaults stay
    EXPECT_EQ(stateOf(cali), (State{0, 1, 1, 0, 0, 1, 0, 1}));
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
}

TEST(CaliFile, DamagedFilesChangeNothing)
{
    const QString path = TestEnv::root() + QStringLiteral("CaliBox.setting");
    const QByteArray blob = hex(kDefaultBlob);
    struct Case { const char *what; QByteArray bytes; };
    // The first case supplies all 513 bytes it announces, so the limit of 512 is what refuses it.
    // The next two end too early, one in the blob and one after two of the four length bytes. The
    // others have a correct length and are refused for their contents.
    const Case cases[] = {
        {"length above 512", lengthPrefix(513) + blob + QByteArray(513 - blob.size(), '\0')},
        {"ends before its length", lengthPrefix(30) + blob.left(20)},
        {"ends inside the length", QByteArray("\x1e\x00", 2)},
        {"blob of an unknown version", lengthPrefix(30) + hex("05") + blob.mid(1)},
        {"a standard with NaN coefficients", lengthPrefix(14) + hex("0101" "00002041" "0000c07f" "0000c07f")},
        {"two standards of one nominal",
         lengthPrefix(26) + hex("0102" "00000041" "00000040" "0000803f" "00000041" "00004040" "00000040")},
        {"a coefficient of 1e30",
         lengthPrefix(26) + hex("0102" "00002040" "caf24971" "0000803f" "00000041" "00004040" "00000040")},
    };
    for (const Case &c : cases) {
        writeFile(path, c.bytes);
        CCaliTesmar cali;
        buildTwoStandards(cali);
        const State before = stateOf(cali);
        EXPECT_FALSE(cali.Load(path)) << c.what;
        EXPECT_EQ(stateOf(cali), before) << c.what;
    }
    // A failed Load only returns false; unlike a failed Save it shows no message.
    EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
}

TEST(CaliFile, FullCalibrationOfFortyStandardsLoadsAgain)
{
    const QString path = TestEnv::root() + QStringLiteral("CaliBox.setting");
    CCaliTesmar cali;
    for (int i = 1; i <= 40; ++i) {
        const auto curve = constantRate(float(i));
        ASSERT_TRUE(cali.AddCurve(curve.data(), int(curve.size()), float(i)));
    }
    ASSERT_TRUE(cali.Save(path));
    // The largest calibration takes 2 + 40 * 12 + 28 = 510 bytes and so stays within the limit of
    // 512 that Load accepts; the length adds 4.
    EXPECT_EQ(readFile(path).size(), 4 + 510);
    CCaliTesmar loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.GetStandardCount(), 40);
    // Equal blobs show that nominals and coefficients came back bit for bit.
    EXPECT_EQ(loaded.saveBlob(), cali.saveBlob());
}

TEST(CaliFile, FailedSaveIsReportedAndKeepsTheOldFile)
{
    // A name this long leaves no room for the temporary file beside it.
    const QString path = TestEnv::root() + QString(250, QLatin1Char('c'));
    // The default blob has 2 + 28 = 30 bytes.
    const QByteArray old = lengthPrefix(30) + hex(kDefaultBlob);
    writeFile(path, old);

    CCaliTesmar cali;
    buildTwoStandards(cali);
    QString error;
    EXPECT_FALSE(cali.Save(path, &error));
    EXPECT_FALSE(error.isEmpty());
    // Exactly one message is shown, with the same text the caller receives.
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList{error});
    EXPECT_EQ(readFile(path), old);
}

TEST(CaliFile, SaveCutShortByTheDiskKeepsTheOldFile)
{
    const QString path = TestEnv::root() + QStringLiteral("CaliBox.setting");
    const QByteArray old = lengthPrefix(30) + hex(kDefaultBlob);
    writeFile(path, old);

    CCaliTesmar cali;
    // Forty standards make a file of 514 bytes, well over the limit of 100 set below. Two
    // standards would take just 58 bytes and be saved without trouble.
    for (int i = 1; i <= 40; ++i) {
        const auto curve = constantRate(float(i));
        ASSERT_TRUE(cali.AddCurve(curve.data(), int(curve.size()), float(i)));
    }
    QString error;
    {
        // The limit lasts to the end of this block, so the checks after it run without it.
        FileSizeLimit limit(100);
        EXPECT_FALSE(cali.Save(path, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList{error});
    EXPECT_EQ(readFile(path), old);
    // The unfinished temporary file has to be gone as well.
    EXPECT_EQ(QDir(TestEnv::root()).entryList(QDir::Files), QStringList{QStringLiteral("CaliBox.setting")});
}
