/*
 * Adapts the workstation's record classes to the plug-ins' calls and keeps the module's analysis
 * phrases. A record is opened by its id, then read or written by field name; texts too long for
 * their column are noted along the way until TellNotStored() takes the notes. The phrase list is
 * shared by the whole module and refreshed by each BuildAnalysisText().
 */
#include "plugins/PlugInRecords.h"

#include "model/AnalysisText.h"
#include "model/AppSettings.h"
#include "model/TestRecords.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "plugins/CPlugInApp.h"

namespace PlugIn {

CItemSet::CItemSet(Database *db) : ::CItemSet(db)
{
    SetFilter(QString());
    // The brackets are needed because Order is a reserved word in SQL.
    SetSort(QStringLiteral("[Class], [Order]"));
}

CHemraRecordset::CHemraRecordset(Database *db) : ::CHemraRecordset(db)
{
}

void CHemraRecordset::OpenRecord(int testDataId)
{
    // The filter must be set before Open(), which runs the query with it.
    SetFilter(QStringLiteral("TestDataID = ?"), {testDataId});
    Open(dbOpenDynaset, QStringLiteral("SELECT * From TestData"));
}

void CHemraRecordset::OpenStoredRecord(int testDataId)
{
    OpenRecord(testDataId);
    if (IsEOF())
        throw PlugInError(QStringLiteral("没有找到记录 %1.").arg(testDataId));
}

int CHemraRecordset::CompareWithNormal(const QString &name) const
{
    return ::CHemraRecordset::CompareWithNormal(name, true);
}

QString CHemraRecordset::BuildAnalysisText() const
{
    LoadAnalysePhrases();
    return ::CHemraRecordset::BuildAnalysisText(AnalysePhrases(), true);
}

void CHemraRecordset::Update()
{
    // Names Recordset, not the direct base, to pass over what that base adds to an update.
    Recordset::Update();
}

void CHemraRecordset::SetOutsideText(const QString &field, const QString &text)
{
    try {
        SetFieldValue(field, DaoValue(text));
    } catch (const DaoException &e) {
        // Only a length refusal is noted and survived; other database errors still reach the
        // caller.
        if (e.refusal() != DaoException::Refusal::Length)
            throw;
        NoteNotStored(e);
    }
}

void CHemraRecordset::TellNotStored(int showMessages)
{
    // Runs before the flag is checked, so silent calls take the notes too.
    const std::vector<DaoException> notStored = TakeNotStored();
    if (!showMessages)
        return;
    for (const DaoException &e : notStored)
        AfxMessageBox(TestRecords::NotStoredText(e), MB_ICONEXCLAMATION);
}

QStringList &AnalysePhrases()
{
    static QStringList phrases;
    return phrases;
}

void LoadAnalysePhrases()
{
    QStringList &phrases = AnalysePhrases();
    // The loop below assigns by index, so the list must have its full length first.
    while (phrases.size() < kAnalysePhraseCount)
        phrases << QString();
    const CSettingsStore settings(CSettingsStore::kWorkstation);
    // The default of 0 means that settings without a "Valid" entry select the built-in phrases.
    if (settings.GetProfileInt(AppSettings::kAnalyse, QStringLiteral("Valid"), 0) == 0) {
        phrases = BuiltInAnalysePhrases();
        return;
    }
    for (int i = 0; i < kAnalysePhraseCount; ++i) {
        const QString entry = QString::number(i);
        // HasValue() tells a stored empty phrase, which replaces the old one, from a missing
        // entry, which leaves the phrase of an earlier load in place.
        if (settings.HasValue(AppSettings::kAnalyse, entry))
            phrases[i] = settings.GetProfileString(AppSettings::kAnalyse, entry);
    }
}

} // namespace PlugIn
