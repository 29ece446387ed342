/*
 * Checks how a record's results become its analysis text. ComposeAnalysisText() takes the facts,
 * where 1 is high, -1 low and 0 neither, and a list of ten phrases, and joins the phrases that
 * apply with CR LF. Most tests pass the built-in phrases, so the expected texts are given by
 * phrase number. The last test covers the shared list behind AnalysePhrases(), which has to be
 * emptied before LoadAnalysePhrases() fills it again.
 */
#include "model/AnalysisText.h"
#include "support/QStringPrinter.h"

#include "platform/CSettingsStore.h"

#include <gtest/gtest.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString phrase(int i) { return BuiltInAnalysePhrases().at(i); }

// All nine examined items set to one result.
AnalysisFacts allItems(int result)
{
    // The viscosity rows stay empty, which is what makes these facts a plasma record in the cases
    // below.
    AnalysisFacts f;
    f.plasma = f.hct = f.glucose = f.cholesterol = f.triglyceride = f.esr = f.aggregation =
        f.thrombusWeight = f.thrombusLength = result;
    return f;
}

} // namespace

TEST(AnalysisText, OwnTextWinsWithoutTrailingWhiteSpace)
{
    // All nine items are high, so the rules would have plenty to say; the operator's own text must
    // still replace it all. Its leading blanks are kept.
    AnalysisFacts f = allItems(1);
    f.ownText = QStringLiteral("  建议复查 \t\r\n ");
    EXPECT_EQ(ComposeAnalysisText(f, BuiltInAnalysePhrases()), QStringLiteral("  建议复查"));

    f.ownText = QStringLiteral(" \t\r\n");   // blanks only count as empty
    EXPECT_EQ(ComposeAnalysisText(f, BuiltInAnalysePhrases()), phrase(1) + kCrLf + phrase(5) + kCrLf +
                                                                    phrase(6) + kCrLf + phrase(7) + kCrLf + phrase(8));
}

TEST(AnalysisText, RulesCountTheOutOfRangeResults)
{
    struct Case { const char *name; AnalysisFacts facts; QString expected; };
    // Starts from facts with nothing out of range, sets the viscosity rows and lets the case
    // change single items.
    const auto with = [](std::vector<int> visc, auto change) {
        AnalysisFacts f;
        f.viscResults = std::move(visc);
        change(f);
        return f;
    };
    const auto none = [](AnalysisFacts &) {};
    // The cases sit on the edges of the rules. Two high results give phrase 1, three give phrase 2
    // and four give phrase 3. Two low results still count as normal, while three give phrase 1.
    const Case cases[] = {
        {"normal record", with({0, 0, 0, 0, 0}, none), phrase(0)},
        {"two high rows and a high plasma viscosity",
         with({1, 1, 0, 0}, [](AnalysisFacts &f) { f.plasma = 1; }), phrase(2)},
        {"four high", with({1, 1, 1, 0}, [](AnalysisFacts &f) { f.hct = 1; }), phrase(3)},
        {"two high rows", with({1, 1, 0}, none), phrase(1)},
        {"one low row, low haematocrit, low plasma viscosity",
         with({-1, 0, 0}, [](AnalysisFacts &f) { f.hct = -1; f.plasma = -1; }), phrase(1)},
        {"two low results only", with({-1, -1, 0}, none), phrase(0)},
        {"high cholesterol alone", with({0, 0}, [](AnalysisFacts &f) { f.cholesterol = 1; }), phrase(6)},
        {"high triglycerides and glucose",
         with({0}, [](AnalysisFacts &f) { f.triglyceride = 1; f.glucose = 1; }), phrase(5) + kCrLf + phrase(6)},
        {"high ESR needs high aggregation too", with({0}, [](AnalysisFacts &f) { f.esr = 1; }), phrase(0)},
        {"high ESR and aggregation", with({0}, [](AnalysisFacts &f) { f.esr = 1; f.aggregation = 1; }),
         phrase(7)},
        {"both thrombus values high, with a mild general finding",
         with({1, 1}, [](AnalysisFacts &f) { f.thrombusWeight = 1; f.thrombusLength = 1; }),
         phrase(1) + kCrLf + phrase(8)},
        {"plasma record, all nine low", allItems(-1), phrase(9)},
        {"plasma record, eight low and one missing",
         [] { AnalysisFacts f = allItems(-1); f.thrombusLength = 0; return f; }(), phrase(0)},
        {"whole-blood record with every row and item low",
         [] { AnalysisFacts f = allItems(-1); f.viscResults = {-1, -1}; return f; }(), phrase(1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComposeAnalysisText(c.facts, BuiltInAnalysePhrases()), c.expected) << c.name;
}

TEST(AnalysisText, EmptyPhrasesCollapseTheirLineEnds)
{
    const QStringList empty(kAnalysePhraseCount, QString());
    // A normal record with empty phrases keeps the line end of its one empty phrase.
    EXPECT_EQ(ComposeAnalysisText(AnalysisFacts{}, empty), kCrLf);

    QStringList some = empty;
    some[6] = QStringLiteral("lipids");
    AnalysisFacts f;
    // Two high rows call for phrase 1, glucose for 5 and cholesterol for 6. With 1 and 5 empty the
    // joined text is CR LF, CR LF, "lipids".
    f.viscResults = {1, 1};
    f.glucose = 1;
    f.cholesterol = 1;
    // phrases 1 and 5 are empty: their doubled line ends fold into one
    EXPECT_EQ(ComposeAnalysisText(f, some), kCrLf + QStringLiteral("lipids"));
}

TEST(AnalysisText, PhrasesComeFromSettingsOnlyWhenSwitchedOn)
{
    CSettingsStore settings(CSettingsStore::kWorkstation);
    // Stored while "Valid" is not set, so the first load must ignore it.
    settings.WriteProfileString(QStringLiteral("Analyse"), QStringLiteral("3"), QStringLiteral("own three"));

    AnalysePhrases().clear();
    LoadAnalysePhrases();
    EXPECT_EQ(AnalysePhrases(), BuiltInAnalysePhrases());

    settings.WriteProfileInt(QStringLiteral("Analyse"), QStringLiteral("Valid"), 1);
    LoadAnalysePhrases();   // loaded once: ten phrases are kept
    EXPECT_EQ(AnalysePhrases(), BuiltInAnalysePhrases());

    AnalysePhrases().clear();
    LoadAnalysePhrases();
    // Once switched on, a phrase missing from the settings becomes empty; the built-in one does
    // not fill the gap.
    QStringList expected(kAnalysePhraseCount, QString());
    expected[3] = QStringLiteral("own three");
    EXPECT_EQ(AnalysePhrases(), expected);
    // The list outlives this test, so it is emptied for whoever loads it next.
    AnalysePhrases().clear();
}
