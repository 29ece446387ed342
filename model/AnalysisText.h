#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The automatic analysis text of a record: the operator's own text when there is one,
// otherwise conclusions chosen from ten configurable phrases by rules that count the
// out-of-range results of the record.

constexpr int kAnalysePhraseCount = 10;

// The built-in phrases, used while the stored ones are not switched on.
QStringList BuiltInAnalysePhrases();

// The one shared phrase list of the run, edited in place by the phrase set-up dialog.
// Used on the user-interface thread only.
QStringList &AnalysePhrases();

// Fills the shared list once: the stored phrases of settings section "Analyse" (values
// "0" to "9", empty when missing) when its value "Valid" is non-zero, else the built-in
// ones. A list that already holds ten phrases is left as it is.
void LoadAnalysePhrases();

// Switches the stored phrases off ("Valid" = 0) at once and reloads the built-in ones.
void RestoreDefaultAnalysePhrases();
// Stores every phrase of the shared list under "0", "1", ... and switches them on.
void StoreAnalysePhrases();

// The comparison results (-1 below, 1 above, 0 in range or not comparable) of one record.
struct AnalysisFacts
{
    QString ownText;              // "结果分析"; null or blank when the operator wrote none
    std::vector<int> viscResults; // one per Visc row (0 for a row that does not count)
    int plasma = 0;               // "血浆粘度"
    int hct = 0;                  // "压积"
    int glucose = 0;              // "血糖"
    int cholesterol = 0;          // "血胆固醇"
    int triglyceride = 0;         // "甘油三脂"
    int esr = 0;                  // "血沉"
    int aggregation = 0;          // "红细胞聚集指数"
    int thrombusWeight = 0;       // "体外血栓干重"
    int thrombusLength = 0;       // "体外血栓长度"
};

// The item names compared with their normal ranges, in the order of the fields above.
QStringList AnalysisItemNames();

// The facts of a record are gathered by CHemraRecordset::BuildAnalysisText.

// The text for these facts: the own text without trailing white space, or the selected
// phrases, each on its own line (CR LF between them).
QString ComposeAnalysisText(const AnalysisFacts &facts, const QStringList &phrases);
