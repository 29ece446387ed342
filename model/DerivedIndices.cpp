/*
 * Turns six measured inputs into derived blood indices, and the normal ranges of those inputs into
 * ranges for the indices. ComputeDerivedIndices gathers one record's inputs, passes them to
 * ComputeIndexValues and stores the result inside a single Edit/Update. DeriveIndexNormalRanges
 * works likewise with DeriveIndexRanges, once per sex. The two computing functions touch no
 * database and hold the same formulas with separate constants, so a changed factor has to be
 * changed in both or results and ranges drift apart.
 */
#include "model/DerivedIndices.h"

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "model/CShearRateSet.h"
#include "model/CViscDataTesmar.h"
#include "model/CViscSet.h"
#include "model/NormalRange.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"

#include <QLoggingCategory>

#include <cmath>
#include <optional>

namespace {

// The deformability exponent is the single-precision 0.4, negated.
const double kTkExponent = -static_cast<double>(0.4f);

// |ln H + 1 - H|, the denominator of the ESR equation's K value.
double esrDenominator(float h)
{
    // With H = 0.45 this is |-0.7985 + 1 - 0.45|, about 0.2485, so an ESR of 10 gives a K of about
    // 40. At H = 1 it is 0, and the division then yields infinity, which ends up as Null.
    return std::fabs(std::log(static_cast<double>(h)) + 1.0 - h);
}

// Viscosity 4, plasma 1.25 and H 0.45 give a ratio of 3.2, a power of about 0.628 and a result of
// about 0.83. A viscosity below the plasma's makes the result negative.
double deformability(float viscHigh, float plasma, float h)
{
    return (1.0 - std::pow(static_cast<double>(viscHigh / plasma), kTkExponent)) / h;
}

// Appends one IndexValue per call to a vector it only references, so the vector must outlive it
// and call order becomes write order. Columns added by single and dbl are mandatory: a failed
// write of one abandons the whole record update.
class IndexWriter
{
public:
    explicit IndexWriter(std::vector<IndexValue> &out) : m_out(out) {}

    void single(const char *column, float v) { add(column, IndexValueType::Single, v, false); }
    void singleOptional(const char *column, float v) { add(column, IndexValueType::Single, v, true); }
    void dbl(const char *column, double v) { add(column, IndexValueType::Double, v, false); }
    void dblOptional(const char *column, double v) { add(column, IndexValueType::Double, v, true); }
    void text(const char *column, double v) { add(column, IndexValueType::Text, v, true); }

private:
    void add(const char *column, IndexValueType type, double v, bool optional)
    {
        DaoValue value;
        if (std::isfinite(v)) {
            switch (type) {
            case IndexValueType::Single:
                // A double that overflows float is not finite either.
                if (std::isfinite(static_cast<float>(v)))
                    value = DaoValue(static_cast<float>(v));
                break;
            case IndexValueType::Double:
                value = DaoValue(v);
                break;
            case IndexValueType::Text:
                value = DaoValue(NumberText::format("%.2f", v));
                break;
            }
        }
        // Appended even when value is still Null, so a non-finite result replaces the column's old
        // content instead of leaving a stale number.
        m_out.push_back(IndexValue{QString::fromUtf8(column), type, value, optional});
    }

    std::vector<IndexValue> &m_out;
};

struct Interval
{
    float lo = 0.0f;
    float hi = 0.0f;
};

// Single numbers, "<" or ">" limits and unreadable text give nullopt, which drops every range that
// depends on this source. The ends keep the order in which they were written.
std::optional<Interval> interval(const QString &text)
{
    Interval r;
    if (ParseNormalRange(text, &r.lo, &r.hi) != kRangeInterval)
        return std::nullopt;
    return r;
}

const QString kMaleNormal = QStringLiteral("MaleNormal");
const QString kFemaleNormal = QStringLiteral("FemaleNormal");

} // namespace

Q_DECLARE_LOGGING_CATEGORY(lcRecords)

std::vector<IndexValue> ComputeIndexValues(const IndexInputs &in)
{
    const float h = in.hct;
    const float p = in.plasma;
    const float v1 = in.visc1;
    const float v30 = in.visc30;
    const float v200 = in.visc200;

    std::vector<IndexValue> out;
    IndexWriter w(out);
    // The > 0 tests keep out missing inputs and NaN, and guard the divisions. For h 0.45, p 1.25,
    // v1 8 and v200 4, the low-shear reduced viscosity is (8 - 1.25) / 0.45 = 15 and the rigidity
    // index 2.75 / 0.5625, about 4.89.
    if (h > 0) {
        if (p > 0) {
            if (v1 > 0)
                w.single("全血低切还原粘度", (v1 - p) / h);
            if (v30 > 0)
                w.text("全血中切还原粘度", (v30 - p) / h);
            if (v200 > 0) {
                w.single("全血高切还原粘度", (v200 - p) / h);
                w.single("红细胞刚性指数", (v200 - p) / (p * h));
                w.single("红细胞变形指数TK", static_cast<float>(deformability(v200, p, h)));
            }
            if (v1 > 0 && v200 > 0)
                w.text("红细胞电泳指数", v1 / v200 / h);
        }
        if (in.esr > 0)
            w.single("血沉方程K值", static_cast<float>(in.esr / esrDenominator(h)));
        w.dblOptional("红细胞计数", h * 10.8);
        w.singleOptional("血红蛋白", h * 310);
    }
    if (v1 > 0 && v200 > 0) {
        w.single("红细胞聚集指数", v1 / v200);
        w.dbl("红细胞聚集系数", v1 / v200 * 0.686);
    }
    if (v1 > 0)
        w.dbl("低切流阻", v1 * 2.986);
    if (v30 > 0)
        w.dbl("中切流阻", v30 * 6.993);
    if (v200 > 0)
        w.dbl("高切流阻", v200 * 6.985);
    if (p > 0) {
        if (v1 > 0)
            w.single("全血低切相对指数", v1 / p);
        if (v30 > 0)
            w.text("全血中切相对指数", v30 / p);
        if (v200 > 0)
            w.single("全血高切相对指数", v200 / p);
        w.dbl("纤维蛋白原", p * 2.2);
        w.dbl("红细胞内粘度", p * 0.4);
    }
    return out;
}

// Each end combines the input ends that push the formula furthest that way, so a plain divisor
// enters the low end with its high value and the high end with its low one.
std::vector<IndexRange> DeriveIndexRanges(const IndexRangeSources &sources)
{
    const auto P = interval(sources.plasma);
    const auto E = interval(sources.esr);
    const auto Hc = interval(sources.hct);
    const auto V1 = interval(sources.visc1);
    const auto V30 = interval(sources.visc30);
    const auto V200 = interval(sources.visc200);

    std::vector<IndexRange> out;
    const auto add = [&out](const char *item, double low, double high) {
        DaoValue text;
        // Unlike in ComputeIndexValues, zero inputs are not tested for: a haematocrit range of
        // "0-0.5" divides by 0, and this check turns the resulting infinity into a Null text that
        // is still returned.
        if (std::isfinite(low) && std::isfinite(high))
            text = DaoValue(NumberText::format("%.2f", low) + u'-' + NumberText::format("%.2f", high));
        out.push_back(IndexRange{QString::fromUtf8(item), text});
    };

    // Viscosity 7-9, plasma 1.1-1.3 and haematocrit 0.40-0.50 give (7 - 1.3) / 0.50 = 11.4 and (9
    // - 1.1) / 0.40 = 19.75, stored as "11.40-19.75".
    if (Hc && P) {
        const float hl = Hc->lo, hh = Hc->hi, pl = P->lo, ph = P->hi;
        if (V1)
            add("全血低切还原粘度", (V1->lo - ph) / hh, (V1->hi - pl) / hl);
        if (V30)
            add("全血中切还原粘度", (V30->lo - ph) / hh, (V30->hi - pl) / hl);
        if (V200) {
            const float bl = V200->lo, bh = V200->hi;
            add("全血高切还原粘度", (bl - ph) / hh, (bh - pl) / hl);
            add("红细胞刚性指数", (bl - ph) / (ph * hh), (bh - pl) / (pl * hl));
            add("红细胞变形指数TK", deformability(bl, ph, hh), deformability(bh, pl, hl));
        }
    }
    // Low goes with low here because the denominator shrinks towards 0 as the haematocrit rises to
    // 1, so K grows with both inputs.
    if (Hc && E)
        add("血沉方程K值", E->lo / esrDenominator(Hc->lo), E->hi / esrDenominator(Hc->hi));
    if (Hc) {
        add("红细胞计数", Hc->lo * 10.8, Hc->hi * 10.8);
        add("血红蛋白", Hc->lo * 310, Hc->hi * 310);
    }
    if (V1 && V200) {
        const float al = V1->lo, ah = V1->hi, bl = V200->lo, bh = V200->hi;
        add("红细胞聚集指数", al / bh, ah / bl);
        add("红细胞聚集系数", al / bh * 0.686, ah / bl * 0.686);
        if (Hc)
            add("红细胞电泳指数", al / bh / Hc->hi, ah / bl / Hc->lo);
    }
    if (V1)
        add("低切流阻", V1->lo * 2.986, V1->hi * 2.986);
    if (V30)
        add("中切流阻", V30->lo * 6.993, V30->hi * 6.993);
    if (V200)
        add("高切流阻", V200->lo * 6.985, V200->hi * 6.985);
    if (P) {
        if (V1)
            add("全血低切相对指数", V1->lo / P->hi, V1->hi / P->lo);
        if (V30)
            add("全血中切相对指数", V30->lo / P->hi, V30->hi / P->lo);
        if (V200)
            add("全血高切相对指数", V200->lo / P->hi, V200->hi / P->lo);
        add("红细胞内粘度", P->lo * 0.4, P->hi * 0.4);
    }
    return out;
}

void CHemraRecordset::ComputeDerivedIndices()
{
    IndexInputs in;
    in.hct = GetFieldFloat(QStringLiteral("压积"));
    in.esr = GetFieldFloat(QStringLiteral("血沉"));
    in.plasma = GetFieldFloat(QStringLiteral("血浆粘度"));

    // Whole-blood viscosity from the Visc rows at exactly 1, 30 and 200 1/s, else from the
    // record's Casson model, else 0.
    CViscSet visc(GetDatabase());
    visc.OpenForTest(GetFieldInt(QStringLiteral("TestDataID")));
    const std::unique_ptr<CViscDataTesmar> model = LoadWholeBloodModel();
    const auto viscAt = [&](float rate) {
        if (visc.FindFirst(QStringLiteral("[ShearRate] = ?"), {DaoValue(rate)}))
            return visc.m_Visc;
        return model ? model->Evaluate(rate) : 0.0f;
    };
    in.visc1 = viscAt(1.0f);
    in.visc30 = viscAt(30.0f);
    in.visc200 = viscAt(200.0f);

    // The inputs are read before this point, so the edit covers writes only, and the columns are
    // saved by one Update or dropped together.
    Edit();
    try {
        for (const IndexValue &index : ComputeIndexValues(in)) {
            try {
                SetFieldValue(index.column, index.value);
            } catch (const DaoException &e) {
                // A mandatory column's error leaves through the outer handler, which cancels the
                // edit before passing it on; an optional one only skips its column.
                if (!index.optional)
                    throw;
                qCDebug(lcRecords) << "index not written:" << index.column << e.message();
            }
        }
    } catch (...) {
        CancelUpdate();
        throw;
    }
    Update();
}

void DeriveIndexNormalRanges()
{
    try {
        CItemSet items;
        items.SetFilter(QString());   // every item, in use or not
        items.Open();
        CShearRateSet rates;
        rates.Open();

        // Both sets are filled completely before any range is written. A source whose row is not
        // found stays unset, yields no interval and so removes its dependent ranges.
        IndexRangeSources female;
        IndexRangeSources male;
        const auto takeRate = [&](float rate, QString IndexRangeSources::*field) {
            if (rates.FindFirst(QStringLiteral("[ShearRate] = ?"), {DaoValue(rate)})) {
                female.*field = rates.m_FemaleNormal;
                male.*field = rates.m_MaleNormal;
            }
        };
        takeRate(1.0f, &IndexRangeSources::visc1);
        takeRate(30.0f, &IndexRangeSources::visc30);
        takeRate(200.0f, &IndexRangeSources::visc200);
        const auto takeItem = [&](const QString &name, QString IndexRangeSources::*field) {
            if (items.FindByName(name)) {
                female.*field = items.m_FemaleNormal;
                male.*field = items.m_MaleNormal;
            }
        };
        takeItem(QStringLiteral("血浆粘度"), &IndexRangeSources::plasma);
        takeItem(QStringLiteral("血沉"), &IndexRangeSources::esr);
        takeItem(QStringLiteral("压积"), &IndexRangeSources::hct);

        for (const auto &[sources, column] : {std::pair{&female, kFemaleNormal}, std::pair{&male, kMaleNormal}}) {
            for (const IndexRange &range : DeriveIndexRanges(*sources)) {
                // The lookup also makes the index's row current for the edit; an index without an
                // Items row is skipped.
                if (!items.FindByName(range.item))
                    continue;
                items.Edit();
                items.SetFieldValue(column, range.text);
                items.Update();
            }
        }
    } catch (const DaoException &e) {
        qCDebug(lcRecords) << "normal ranges of the indices not derived:" << e.message();
    }
}
