/*
 * Checks the blood indices computed from measured values and the normal ranges derived from the
 * normal ranges of those inputs. ComputeIndexValues turns one record of inputs into a list of
 * column values, leaving out an index whose inputs are missing. DeriveIndexRanges does the same
 * for interval texts, combining lower and upper bounds so that each result spans the extremes. In
 * both, a result that isn't finite becomes Null instead of being dropped. The tests compare order
 * through lists of names and values through maps keyed by name.
 */
#include "model/DerivedIndices.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Gives access by column name at the price of the order, which columns() checks separately.
// emplace keeps the first entry, so a repeated column would not show up here but would in the
// list.
std::map<QString, IndexValue> byColumn(const std::vector<IndexValue> &values)
{
    std::map<QString, IndexValue> map;
    for (const IndexValue &v : values)
        map.emplace(v.column, v);
    return map;
}

QStringList columns(const std::vector<IndexValue> &values)
{
    QStringList names;
    for (const IndexValue &v : values)
        names << v.column;
    return names;
}

// Column names are compared as QString, so the UTF-8 literals must be converted explicitly.
QString text(const char *s) { return QString::fromUtf8(s); }

} // namespace

TEST(DerivedIndices, HandWorkedRecord)
{
    // The values stand in the order haematocrit, ESR, plasma viscosity, then whole-blood viscosity
    // at shear rates 1, 30 and 200. The same aggregate order is used in the other tests.
    const IndexInputs in{0.45f, 20.0f, 1.5f, 10.0f, 5.0f, 4.0f};
    // The expected results are worked in double from the decimal values, not from the rounded
    // floats of the input.
    const double H = 0.45, P = 1.5, V1 = 10, V30 = 5, V200 = 4, ESR = 20;
    const auto values = ComputeIndexValues(in);

    // Written in this order: the haematocrit group, aggregation, flow resistances,
    // relative indices, fibrinogen, internal viscosity.
    EXPECT_EQ(columns(values),
              QStringList({text("全血低切还原粘度"), text("全血中切还原粘度"), text("全血高切还原粘度"),
                           text("红细胞刚性指数"), text("红细胞变形指数TK"), text("红细胞电泳指数"),
                           text("血沉方程K值"), text("红细胞计数"), text("血红蛋白"), text("红细胞聚集指数"),
                           text("红细胞聚集系数"), text("低切流阻"), text("中切流阻"), text("高切流阻"),
                           text("全血低切相对指数"), text("全血中切相对指数"), text("全血高切相对指数"),
                           text("纤维蛋白原"), text("红细胞内粘度")}));

    struct Number { const char *column; IndexValueType type; double expected; };
    // The type says how the column is stored: Single results are rounded to float, Double results
    // keep their precision. Both belong to the contract, so each row names its type beside the
    // formula.
    const Number numbers[] = {
        {"全血低切还原粘度", IndexValueType::Single, (V1 - P) / H},             // 18.888...
        {"全血高切还原粘度", IndexValueType::Single, (V200 - P) / H},
        {"红细胞刚性指数", IndexValueType::Single, (V200 - P) / (P * H)},        // 3.7037...
        {"红细胞变形指数TK", IndexValueType::Single, (1 - std::pow(V200 / P, -0.4)) / H},
        {"血沉方程K值", IndexValueType::Single, ESR / std::fabs(std::log(H) + 1 - H)},
        {"红细胞计数", IndexValueType::Double, H * 10.8},                       // 4.86
        {"血红蛋白", IndexValueType::Single, H * 310},                          // 139.5
        {"红细胞聚集指数", IndexValueType::Single, V1 / V200},                  // 2.5
        {"红细胞聚集系数", IndexValueType::Double, V1 / V200 * 0.686},
        {"低切流阻", IndexValueType::Double, V1 * 2.986},                       // 29.86
        {"中切流阻", IndexValueType::Double, V30 * 6.993},
        {"高切流阻", IndexValueType::Double, V200 * 6.985},
        {"全血低切相对指数", IndexValueType::Single, V1 / P},
        {"全血高切相对指数", IndexValueType::Single, V200 / P},
        {"纤维蛋白原", IndexValueType::Double, P * 2.2},                        // 3.3
        {"红细胞内粘度", IndexValueType::Double, P * 0.4},
    };
    const auto map = byColumn(values);
    for (const Number &n : numbers) {
        const IndexValue &v = map.at(text(n.column));
        EXPECT_EQ(v.type, n.type) << n.column;
        EXPECT_EQ(v.value.type(), n.type == IndexValueType::Single ? DaoType::Single : DaoType::Double)
            << n.column;
        // The tolerance is relative, because the results range from below 1 to above 100. 2e-6
        // leaves room for float inputs such as 0.45f and for rounding to single precision.
        EXPECT_NEAR(v.value.toDouble(), n.expected, 2e-6 * std::fabs(n.expected)) << n.column;
    }

    struct Text { const char *column; const char *expected; };
    // These three indices are stored as text with two decimals, so the rounded string itself is
    // compared: 3.5 / 0.45 = 7.777... becomes 7.78.
    const Text texts[] = {
        {"全血中切还原粘度", "7.78"},   // (5 - 1.5) / 0.45
        {"红细胞电泳指数", "5.56"},     // 10 / 4 / 0.45
        {"全血中切相对指数", "3.33"},   // 5 / 1.5
    };
    for (const Text &t : texts) {
        const IndexValue &v = map.at(text(t.column));
        EXPECT_EQ(v.type, IndexValueType::Text);
        EXPECT_EQ(v.value.text(), text(t.expected)) << t.column;
    }

    // Failures to write the text indices, the RBC count and the haemoglobin are ignored.
    QStringList optional;
    for (const IndexValue &v : values)
        if (v.optional)
            optional << v.column;
    EXPECT_EQ(optional, QStringList({text("全血中切还原粘度"), text("红细胞电泳指数"), text("红细胞计数"),
                                     text("血红蛋白"), text("全血中切相对指数")}));
}

TEST(DerivedIndices, ConditionsLeaveIndicesAlone)
{
    struct Case { const char *name; IndexInputs in; QStringList expected; };
    // An input of zero or below counts as not measured, and an index appears only when its own
    // inputs are there. In the second case the middle viscosity is 0, so the middle flow
    // resistance and relative index are absent while their low and high counterparts remain.
    const Case cases[] = {
        {"plasma record: no whole-blood viscosity",
         {0.45f, 20.0f, 1.5f, 0, 0, 0},
         {text("血沉方程K值"), text("红细胞计数"), text("血红蛋白"), text("纤维蛋白原"), text("红细胞内粘度")}},
        {"no haematocrit, no ESR",
         {0, 0, 1.5f, 10.0f, 0, 4.0f},
         {text("红细胞聚集指数"), text("红细胞聚集系数"), text("低切流阻"), text("高切流阻"),
          text("全血低切相对指数"), text("全血高切相对指数"), text("纤维蛋白原"), text("红细胞内粘度")}},
        {"no plasma viscosity, only the middle shear rate",
         {0.45f, 0, 0, 0, 5.0f, 0},
         {text("红细胞计数"), text("血红蛋白"), text("中切流阻")}},
        {"negative inputs count as missing",
         {-0.45f, -1.0f, -1.5f, -10.0f, -5.0f, -4.0f},
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(columns(ComputeIndexValues(c.in)), c.expected) << c.name;
}

TEST(DerivedIndices, NonFiniteIndicesAreNull)
{
    // H = 1 makes |ln H + 1 - H| zero: the K value is infinite and written as Null.
    const auto ones = byColumn(ComputeIndexValues({1.0f, 20.0f, 1.5f, 0, 0, 0}));
    // ln 1 + 1 - 1 = 0, so the K value is 20 / 0. The column is still listed with a Null value,
    // unlike an index with missing inputs, and the red cell count from the same haematocrit is
    // unaffected.
    EXPECT_TRUE(ones.at(text("血沉方程K值")).value.isNull());
    EXPECT_FALSE(ones.at(text("红细胞计数")).value.isNull());

    // A result beyond the float range overflows a single column.
    const auto huge = byColumn(ComputeIndexValues({1e-30f, 0, 1e-10f, 3e30f, 3e30f, 1.0f}));
    // (3e30 - 1e-10) / 1e-30 is about 3e60, far above the largest float of about 3.4e38. The
    // middle index would be text, but must be Null by the same rule.
    EXPECT_TRUE(huge.at(text("全血低切还原粘度")).value.isNull());
    EXPECT_TRUE(huge.at(text("全血中切还原粘度")).value.isNull());   // no "inf" text
    EXPECT_FALSE(huge.at(text("低切流阻")).value.isNull());         // a double holds it
}

namespace {

std::map<QString, DaoValue> rangeMap(const std::vector<IndexRange> &ranges)
{
    std::map<QString, DaoValue> map;
    for (const IndexRange &r : ranges)
        map.emplace(r.item, r.text);
    return map;
}

// Derived ranges are written with two decimals and a plain hyphen, whatever separator the source
// used.
QString pair(double low, double high)
{
    return QString::asprintf("%.2f-%.2f", low, high);
}

} // namespace

TEST(DerivedIndices, NormalRangesFromTheInputRanges)
{
    // The sources mix separators on purpose: a hyphen, a hyphen with spaces around it and a tilde
    // must all be read as intervals.
    IndexRangeSources s;
    s.plasma = QStringLiteral("1.2-1.7");
    s.esr = QStringLiteral("0-15");
    s.hct = QStringLiteral("0.40-0.50");
    s.visc1 = QStringLiteral("8 - 12");
    s.visc30 = QStringLiteral("4~6");
    s.visc200 = QStringLiteral("3.5-5");
    // The second letter tells the bound, l for lower and h for upper. The first stands for plasma,
    // ESR and haematocrit, then a, m and b for the viscosities at 1, 30 and 200.
    const double pl = 1.2, ph = 1.7, el = 0, eh = 15, hl = 0.4, hh = 0.5;
    const double al = 8, ah = 12, ml = 4, mh = 6, bl = 3.5, bh = 5;
    // Between 0 and 1 this term shrinks as the haematocrit grows: about 0.316 at 0.4 and 0.193 at
    // 0.5. The upper K bound therefore divides by the value at the upper haematocrit, 15 / 0.193 =
    // 77.66.
    const auto k = [](double h) { return std::fabs(std::log(h) + 1 - h); };
    const auto tk = [](double v, double p, double h) { return (1 - std::pow(v / p, -0.4)) / h; };

    // Each lower bound takes the inputs that make the index small, and each upper bound the
    // opposite ones. For the low-shear reduced viscosity this gives (8 - 1.7) / 0.5 = 12.60 and
    // (12 - 1.2) / 0.4 = 27.00. Pairing lower with lower would give too narrow a range.
    const std::map<QString, QString> expected = {
        {text("全血低切还原粘度"), pair((al - ph) / hh, (ah - pl) / hl)},
        {text("全血中切还原粘度"), pair((ml - ph) / hh, (mh - pl) / hl)},
        {text("全血高切还原粘度"), pair((bl - ph) / hh, (bh - pl) / hl)},
        {text("红细胞刚性指数"), pair((bl - ph) / (ph * hh), (bh - pl) / (pl * hl))},
        {text("红细胞变形指数TK"), pair(tk(bl, ph, hh), tk(bh, pl, hl))},
        {text("血沉方程K值"), pair(el / k(hl), eh / k(hh))},
        {text("红细胞计数"), QStringLiteral("4.32-5.40")},
        {text("血红蛋白"), QStringLiteral("124.00-155.00")},
        {text("红细胞聚集指数"), pair(al / bh, ah / bl)},
        {text("红细胞聚集系数"), pair(al / bh * 0.686, ah / bl * 0.686)},
        {text("红细胞电泳指数"), pair(al / bh / hh, ah / bl / hl)},
        {text("低切流阻"), pair(al * 2.986, ah * 2.986)},
        {text("中切流阻"), pair(ml * 6.993, mh * 6.993)},
        {text("高切流阻"), pair(bl * 6.985, bh * 6.985)},
        {text("全血低切相对指数"), pair(al / ph, ah / pl)},
        {text("全血中切相对指数"), pair(ml / ph, mh / pl)},
        {text("全血高切相对指数"), pair(bl / ph, bh / pl)},
        {text("红细胞内粘度"), pair(pl * 0.4, ph * 0.4)},
    };
    const auto got = rangeMap(DeriveIndexRanges(s));
    // Equal sizes together with the lookups below rule out extra ranges as well as missing ones.
    EXPECT_EQ(got.size(), expected.size());   // fibrinogen gets no derived range
    for (const auto &[item, range] : expected) {
        ASSERT_TRUE(got.count(item)) << item.toStdString();
        EXPECT_EQ(got.at(item).text(), range) << item.toStdString();
    }
}

TEST(DerivedIndices, OnlyIntervalSourcesDeriveRanges)
{
    IndexRangeSources s;
    s.hct = QStringLiteral("0.40-0.50");
    s.visc1 = QStringLiteral("8-12");
    s.visc200 = QStringLiteral("3.5-5");
    QStringList withoutPlasma;
    // An empty text, a one-sided limit, a single number and an interval with a unit behind it all
    // count as no range. None of them may yield an index that depends on plasma viscosity.
    for (const char *plasma : {"", ">3", "1.5", "1.2-1.6 mPa·s"}) {
        s.plasma = QString::fromUtf8(plasma);
        QStringList items;
        for (const IndexRange &r : DeriveIndexRanges(s))
            items << r.item;
        // The first pass, with the empty text, sets the list that the other texts must reproduce.
        if (withoutPlasma.isEmpty())
            withoutPlasma = items;
        EXPECT_EQ(items, withoutPlasma) << plasma;
    }
    // The middle shear rate and ESR have no source here, so their indices are absent too. What
    // remains needs only haematocrit and the low and high viscosities.
    EXPECT_EQ(withoutPlasma, QStringList({text("红细胞计数"), text("血红蛋白"), text("红细胞聚集指数"),
                                          text("红细胞聚集系数"), text("红细胞电泳指数"), text("低切流阻"),
                                          text("高切流阻")}));

    // A lower haematocrit bound of 0 divides by zero: that range is Null, not "inf".
    s.plasma = QStringLiteral("1.2-1.6");
    s.hct = QStringLiteral("0-0.50");
    const auto got = rangeMap(DeriveIndexRanges(s));
    // The upper bound would be (12 - 1.2) / 0. One bound that isn't finite makes the whole range
    // Null, while products with the same zero stay valid, as 0 * 310 = 0.00 shows.
    EXPECT_TRUE(got.at(text("全血低切还原粘度")).isNull());
    EXPECT_EQ(got.at(text("血红蛋白")).text(), QStringLiteral("0.00-155.00"));
}
