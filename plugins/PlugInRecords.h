#pragma once

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "model/CShearRateSet.h"
#include "model/CViscSet.h"

#include <QStringList>

// The plug-ins' record classes over the Data.mdb that the calling export opened. They are
// the workstation's record classes with the plug-ins' differences: every item (not only
// those in use) sorted by class and order, a zero value compared with its range like any
// other, the analysis phrases read again for every text, and writes that announce
// nothing to the workstation.
namespace PlugIn {

using ::CShearRateSet;
using ::CViscSet;

// Table Items: all items, by [Class], [Order].
class CItemSet : public ::CItemSet
{
public:
    explicit CItemSet(Database *db);
};

// The TestData record of one call, its columns read by name.
class CHemraRecordset : public ::CHemraRecordset
{
public:
    explicit CHemraRecordset(Database *db);

    // Opens "SELECT * From TestData" on the one record.
    void OpenRecord(int testDataId);
    // The same, and a record no longer stored raises PlugInError.
    void OpenStoredRecord(int testDataId);

    int CompareWithNormal(const QString &name) const;
    // The operator's text, or the text composed from the phrases stored now.
    QString BuildAnalysisText() const;

    // Writes without announcing the record: the workstation learns of the plug-ins'
    // changes when it reads the table again.
    void Update() override;

    // A text from the hospital system, which no one checked against the column: one the
    // column cannot hold is left out and noted, and the rest of the patient still goes in.
    void SetOutsideText(const QString &field, const QString &text);
    // Tells the operator (when showMessages is set) which texts were left out.
    void TellNotStored(int showMessages);
};

// The module's ten analysis phrases, filled by LoadAnalysePhrases.
QStringList &AnalysePhrases();
// Reads the workstation's stored phrases ("Analyse" of its settings: values "0" to "9"
// when "Valid" is non-zero; a missing value keeps what the phrase held), else the
// built-in ones. Runs at every analysis text.
void LoadAnalysePhrases();

} // namespace PlugIn
