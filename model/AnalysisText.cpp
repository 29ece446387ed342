/*
 * Produces a record's analysis text in two stages. CHemraRecordset::BuildAnalysisText reads the
 * record, its Visc rows and the normal ranges, and reduces them to an AnalysisFacts of -1, 0 and
 * 1. ComposeAnalysisText then works on those facts alone, without the database, and picks phrases
 * by their index. The phrases come from one shared list that is loaded on demand from the settings
 * or the built-in texts, so the meaning of each position must stay the same in both.
 */
#include "model/AnalysisText.h"

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "model/NormalRange.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"

#include <algorithm>

namespace {

const QString kAnalyseSection = QStringLiteral("Analyse");
const QString kValidEntry = QStringLiteral("Valid");

// Strips spaces and the control characters from tab to carriage return (0x09 to 0x0D) from the end
// only. A text made of nothing else becomes empty, which ComposeAnalysisText takes as "no own
// text".
QString trimmedRight(const QString &text)
{
    int end = text.size();
    while (end > 0) {
        const char16_t c = text[end - 1].unicode();
        if (c != u' ' && (c < u'\t' || c > u'\r'))
            break;
        --end;
    }
    return text.left(end);
}

} // namespace

// The order is part of the rules: ComposeAnalysisText selects 1 to 3 by the number of deviations,
// 5 to 8 by single items, and 0 when nothing stands out. Moving a phrase changes the conclusion it
// is printed for.
QStringList BuiltInAnalysePhrases()
{
    return {
        QStringLiteral("综合测试基本正常。"),
        QStringLiteral("血流变测试轻度异常。"),
        QStringLiteral("血流变测试中度异常。"),
        QStringLiteral("高粘血症倾向，建议日后复查。"),
        QStringLiteral("贫血症倾向，建议日后复查。"),
        QStringLiteral("糖尿病倾向。"),
        QStringLiteral("高脂血症倾向。"),
        QStringLiteral("红细胞聚集症倾向。"),
        QStringLiteral("高凝血症倾向。"),
        QStringLiteral("血流变测试重度异常。"),
    };
}

QStringList &AnalysePhrases()
{
    static QStringList phrases;
    return phrases;
}

void LoadAnalysePhrases()
{
    QStringList &phrases = AnalysePhrases();
    // The size serves as the "already loaded" mark, so edits made in the shared list are not
    // overwritten by a later call.
    if (phrases.size() == kAnalysePhraseCount)
        return;
    const CSettingsStore settings(CSettingsStore::kWorkstation);
    if (settings.GetProfileInt(kAnalyseSection, kValidEntry, 0) != 0) {
        phrases.clear();
        for (int i = 0; i < kAnalysePhraseCount; ++i)
            phrases << settings.GetProfileString(kAnalyseSection, QString::number(i));
    } else {
        phrases = BuiltInAnalysePhrases();
    }
}

void RestoreDefaultAnalysePhrases()
{
    CSettingsStore(CSettingsStore::kWorkstation).WriteProfileInt(kAnalyseSection, kValidEntry, 0);
    // Without the clear, LoadAnalysePhrases would find ten phrases and return, leaving the old
    // ones in place. The stored texts stay in the settings; only their switch is turned off.
    AnalysePhrases().clear();
    LoadAnalysePhrases();
}

void StoreAnalysePhrases()
{
    CSettingsStore settings(CSettingsStore::kWorkstation);
    const QStringList &phrases = AnalysePhrases();
    for (int i = 0; i < phrases.size(); ++i)
        settings.WriteProfileString(kAnalyseSection, QString::number(i), phrases[i]);
    // Written last, so the stored phrases are switched on only after all of them have been
    // written.
    settings.WriteProfileInt(kAnalyseSection, kValidEntry, 1);
}

QStringList AnalysisItemNames()
{
    return {
        QStringLiteral("血浆粘度"), QStringLiteral("压积"), QStringLiteral("血糖"),
        QStringLiteral("血胆固醇"), QStringLiteral("甘油三脂"), QStringLiteral("血沉"),
        QStringLiteral("红细胞聚集指数"), QStringLiteral("体外血栓干重"),
        QStringLiteral("体外血栓长度"),
    };
}

QString ComposeAnalysisText(const AnalysisFacts &facts, const QStringList &phrases)
{
    const QString own = trimmedRight(facts.ownText);
    if (!own.isEmpty())
        return own;

    // high counts results above range, outside every result out of range.
    int high = static_cast<int>(std::count(facts.viscResults.begin(), facts.viscResults.end(), 1));
    // Whatever is not 0 counts, low results too: {1, 1, -1, 0} gives high 2 and outside 3.
    int outside = static_cast<int>(facts.viscResults.size())
                  - static_cast<int>(std::count(facts.viscResults.begin(), facts.viscResults.end(), 0));
    for (int r : {facts.plasma, facts.hct}) {
        if (r == 1)
            ++high;
        if (r != 0)
            ++outside;
    }

    // At most one of the phrases 1 to 3 is chosen, the strongest first. Two high Visc rows select
    // 1; a high plasma viscosity on top makes high 3 and selects 2. Three low results also select
    // 1, through outside, though high is 0.
    std::vector<int> selected;
    if (high >= 4)
        selected.push_back(3);
    else if (high == 3)
        selected.push_back(2);
    else if (high == 2 || outside >= 3)
        selected.push_back(1);
    if (facts.glucose == 1)
        selected.push_back(5);
    if (facts.cholesterol == 1 || facts.triglyceride == 1)
        selected.push_back(6);
    // These two conclusions each need both of their results above range; one alone adds nothing.
    if (facts.esr == 1 && facts.aggregation == 1)
        selected.push_back(7);
    if (facts.thrombusWeight == 1 && facts.thrombusLength == 1)
        selected.push_back(8);

    // Added only now, so that these seven items do not influence the choice between phrases 1 to 3
    // above.
    for (int r : {facts.glucose, facts.cholesterol, facts.triglyceride, facts.esr,
                  facts.aggregation, facts.thrombusWeight, facts.thrombusLength}) {
        if (r != 0)
            ++outside;
    }
    const int examined = static_cast<int>(facts.viscResults.size()) + AnalysisItemNames().size();
    if (selected.empty())
        selected.push_back(outside == examined ? 9 : 0);

    QString text;
    for (int i : selected) {
        // value() yields an empty string for an index the list does not have, so a short list is
        // no error here.
        text += phrases.value(i);
        text += QStringLiteral("\r\n");
    }
    // An empty phrase leaves a blank line, which is removed here: "A", "", "B" becomes A CR LF B.
    // One pass only halves a longer run of line ends, hence the loop.
    while (text.contains(QStringLiteral("\r\n\r\n")))
        text.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));
    if (text.size() > 2)
        text.chop(2);
    return text;
}

// The name serves both as the record's field and as the key of the item's range. An empty value,
// an unknown item and a database error all give 0, the same as a result in range, so one item that
// cannot be compared does not stop the analysis.
int CHemraRecordset::CompareWithNormal(const QString &name, bool compareZero) const
{
    try {
        const QString value = GetFieldText(name);
        if (value.isEmpty())
            return 0;
        const bool male = GetFieldInt(QStringLiteral("性别")) != 0;
        CItemSet item(GetDatabase());
        item.SetFilter(QStringLiteral("[Name] = ?"), {name});
        item.Open();
        if (item.IsEOF())
            return 0;
        return CompareWithRange(male ? item.m_MaleNormal : item.m_FemaleNormal, value, compareZero);
    } catch (const DaoException &) {
        return 0;
    }
}

QString CHemraRecordset::BuildAnalysisText() const
{
    LoadAnalysePhrases();
    return BuildAnalysisText(AnalysePhrases(), false);
}

// All facts are gathered even when the operator wrote a text; ComposeAnalysisText alone decides
// which one wins.
QString CHemraRecordset::BuildAnalysisText(const QStringList &phrases, bool compareZero) const
{
    AnalysisFacts facts;
    const DaoValue own = GetFieldValue(QStringLiteral("结果分析"));
    if (!own.isNull())
        facts.ownText = VariantToText(own);

    // Each Visc row counts against the range of its shear rate, when there is one. The
    // rates are compared as the floats they were stored from, not through SQL.
    const bool male = GetFieldInt(QStringLiteral("性别")) != 0;
    CViscSet visc(GetDatabase());
    visc.OpenForTest(GetFieldInt(QStringLiteral("TestDataID")));
    CShearRateSet rates(GetDatabase());
    rates.Open();
    struct Rate
    {
        float rate;
        QString range;
    };
    // Copied once, so that each Visc row searches memory instead of running through the recordset
    // again.
    std::vector<Rate> ranges;
    for (; !rates.IsEOF(); rates.MoveNext())
        ranges.push_back({rates.m_ShearRate, male ? rates.m_MaleNormal : rates.m_FemaleNormal});
    // Each row adds an entry, 0 included, because ComposeAnalysisText takes the size of the list
    // as the number of rows examined. A viscosity of 0 stays 0 here whatever compareZero says.
    for (; !visc.IsEOF(); visc.MoveNext()) {
        int result = 0;
        const auto rate = std::find_if(ranges.begin(), ranges.end(),
                                       [&](const Rate &r) { return r.rate == visc.m_ShearRate; });
        if (visc.m_Visc != 0.0f && rate != ranges.end())
            result = CompareWithRange(rate->range, VariantToText(visc.GetFieldValue(QStringLiteral("Visc"))),
                                      compareZero);
        facts.viscResults.push_back(result);
    }

    const QStringList names = AnalysisItemNames();
    // Tied to AnalysisItemNames by position alone: index 3 is "血胆固醇" there and cholesterol here.
    // The loop runs over the names, so a name added without its pointer would read past this
    // array.
    int *const items[] = {&facts.plasma, &facts.hct, &facts.glucose, &facts.cholesterol, &facts.triglyceride,
                          &facts.esr, &facts.aggregation, &facts.thrombusWeight, &facts.thrombusLength};
    for (int i = 0; i < names.size(); ++i)
        *items[i] = CompareWithNormal(names[i], compareZero);
    return ComposeAnalysisText(facts, phrases);
}
