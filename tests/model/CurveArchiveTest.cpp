/*
 * Pins the binary form in which point arrays and viscosity models are written to an archive, and
 * checks that reading gives the same data back. Each round trip writes through one CArchive into a
 * QByteArray, compares or cuts those bytes, then reads them with a second archive that shares the
 * same class registry. Objects written with their class tag come back through ReadNewObject, which
 * creates the class named in the stream, while Serialize handles a bare record without a tag.
 * Damaged input must end in a CArchiveException.
 */
#include "model/CPointArray.h"
#include "model/CurveClasses.h"
#include "model/CViscData.h"
#include "model/CViscDataTesmar.h"
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"

#include <gtest/gtest.h>

namespace {

// The registry is filled on the first call, because a function-local static is initialised once.
// The comma expression turns the registration call into an initialiser, so later calls return the
// same registry without registering again.
const CClassRegistry &curveClasses()
{
    static CClassRegistry registry;
    static const bool registered = (RegisterCurveClasses(registry), true);
    (void)registered;
    return registry;
}

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// 1, 2, 3.5, -1 as little-endian floats.
const char kTwoPoints[] = "0000803f" "00000040" "00006040" "000080bf";

} // namespace

TEST(CurveArchive, PointArrayBytes)
{
    CPointArray points;
    points.Add(1.0f, 2.0f);
    points.Add(3.5f, -1.0f);
    QByteArray bytes;
    {
        // The scope ends the writing archive before the bytes are inspected.
        CArchive ar(&bytes, &curveClasses());
        points.Serialize(ar);
    }
    EXPECT_EQ(bytes.toHex(), (QByteArray("0200") + kTwoPoints));

    CPointArray back;
    CArchive in(bytes, &curveClasses());
    back.Serialize(in);
    EXPECT_EQ(back, points);

    // From 0xFFFF points on the count takes the long form.
    CPointArray many;
    // 0xFFFF is the smallest count that needs the long form, since the two-byte value ffff serves
    // as the escape mark. The header is then ffff followed by the four-byte count ffff0000, 6
    // bytes in all, and each point adds two 4-byte floats.
    many.SetSize(0xFFFF);
    QByteArray big;
    {
        CArchive ar(&big, &curveClasses());
        many.Serialize(ar);
    }
    EXPECT_EQ(big.left(6).toHex(), "ffffffff0000");
    EXPECT_EQ(big.size(), 6 + 0xFFFF * 8);
}

TEST(CurveArchive, ShortPointArraysAreRejected)
{
    struct Case { const char *name; QByteArray bytes; };
    // The first case keeps 12 of the 16 point bytes, so the second point has its x but no y. The
    // third announces 0x7fffffff points with only two behind them, and the last has half of a
    // two-byte count.
    const Case cases[] = {
        {"cut inside a point", hex("0200") + hex(kTwoPoints).left(12)},
        {"count without points", hex("0300")},
        {"long count far beyond the data", hex("ffffffffff7f") + hex(kTwoPoints)},
        {"cut inside the count", hex("02")},
    };
    for (const Case &c : cases) {
        CPointArray points;
        // A point that is there beforehand shows whether a failed load touches the array: its size
        // must still be 1 afterwards.
        points.Add(7.0f, 7.0f);
        CArchive ar(c.bytes, &curveClasses());
        try {
            points.Serialize(ar);
            ADD_FAILURE() << c.name << ": read";
        } catch (const CArchiveException &e) {
            EXPECT_EQ(e.cause(), CArchiveException::endOfFile) << c.name;
        }
        EXPECT_EQ(points.GetSize(), 1) << c.name << ": the points were kept";
    }
}

TEST(CurveArchive, ViscDataWithTwoCurves)
{
    CViscData model;
    model.SetNominal(8.5f);
    const CPointF first[] = {{1.0f, 2.0f}, {3.5f, -1.0f}};
    const CPointF second[] = {{4.0f, 0.5f}};
    model.AddCurve(first, 2);
    model.AddCurve(second, 1);
    model.SetCoefficients({1.5f, -2.0f});

    QByteArray bytes;
    {
        CArchive ar(&bytes, &curveClasses());
        ar.WriteObject(&model);
    }
    // Classes and objects share one numbering: CViscData is 1, the model 2, CPointArray 3 and the
    // first curve 4. The second curve therefore names its class by the tag 0x8003, stored as 0380,
    // instead of repeating the name.
    const QByteArray expected =
        hex("ffff" "0100" "0900") + "CViscData" + hex("00000841")   // new class, schema 1; nominal 8.5
        + hex("0200")                                                // two curves
        + hex("ffff" "0100" "0b00") + "CPointArray" + hex("0200") + hex(kTwoPoints)
        + hex("0380") + hex("0100" "00008040" "0000003f")             // known class 3: (4, 0.5)
        + hex("0200" "0000c03f" "000000c0");                          // coefficients 1.5, -2
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    CArchive in(bytes, &curveClasses());
    const auto back = in.ReadNewObject<CViscData>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetNominal(), 8.5f);
    ASSERT_EQ(back->GetCurveCount(), 2);
    EXPECT_EQ(back->GetCurve(0), model.GetCurve(0));
    EXPECT_EQ(back->GetCurve(1), model.GetCurve(1));
    EXPECT_EQ(back->GetCoefficients(), model.GetCoefficients());   // as stored, not refitted
    EXPECT_EQ(back->GetSize(), 0);

    // Every cut of the record is refused.
    for (int size = 0; size < bytes.size(); ++size) {
        CArchive cut(bytes.left(size), &curveClasses());
        EXPECT_THROW(cut.ReadNewObject<CViscData>(), CArchiveException) << size << " bytes";
    }
}

TEST(CurveArchive, LoadingReplacesTheCurvesAndKeepsTheStoredClass)
{
    CViscDataTesmar stored(2.0f, 0.5f);
    stored.SetNominal(3.0f);
    // The points lie exactly on y = (2 + 0.5 / sqrt(x))^2: x = 4 gives 2.25^2 = 5.0625, and x = 16
    // gives 2.125^2 = 4.515625.
    const CPointF curve[] = {{1.0f, 6.25f}, {4.0f, 5.0625f}, {16.0f, 4.515625f}};
    stored.AddCurve(curve, 3);
    QByteArray bytes;
    {
        CArchive ar(&bytes, &curveClasses());
        ar.WriteObject(&stored);
    }
    EXPECT_TRUE(bytes.mid(6, 15) == "CViscDataTesmar");

    CArchive in(bytes, &curveClasses());
    // The caller asks for the base class, but the object must be of the derived class named in the
    // stream, or Evaluate would use another model.
    const auto back = in.ReadNewObject<CViscData>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsKindOf(RUNTIME_CLASS(CViscDataTesmar)));
    EXPECT_FLOAT_EQ(back->Evaluate(4.0f), stored.Evaluate(4.0f));

    // Loading into a model that has curves replaces them.
    CViscDataTesmar target;
    const CPointF old[] = {{9.0f, 9.0f}, {10.0f, 9.0f}};
    target.AddCurve(old, 2);
    target.AddCurve(old, 2);
    // The tag takes 6 bytes for the new-class mark, schema and name length, then 15 for the name.
    // Serialize expects the stream to start at the nominal value that follows.
    CArchive again(bytes.mid(6 + 15), &curveClasses());   // the record after the class tag
    target.Serialize(again);
    EXPECT_EQ(target.GetCurveCount(), 1);
    EXPECT_EQ(target.GetCoefficients(), stored.GetCoefficients());
}

TEST(CurveArchive, NullCurveIsRefused)
{
    // After the nominal value 0 comes a count of one curve, whose object tag 0000 is a null
    // pointer, then an empty coefficient list. The record is complete, so the null curve is the
    // reason for the exception, not a short stream.
    const QByteArray bytes = hex("ffff" "0100" "0900") + "CViscData" + hex("00000000" "0100" "0000" "0000");
    CArchive in(bytes, &curveClasses());
    EXPECT_THROW(in.ReadNewObject<CViscData>(), CArchiveException);
}
