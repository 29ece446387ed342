/*
 * Copies one stored record into the row of [patient] whose [recordnum] matches its key, adding the
 * row if there is none. OpenSource loads the record, CopyValues writes the values shared with
 * Nolbe, and the model parameters and c6 follow before Update. Uploading a record again therefore
 * changes its row instead of adding another.
 */
#include "plugins/pastri/CPastriApp.h"

#include "platform/DaoException.h"

namespace Pastri {

namespace {

// Used when [patient] has no c6. The initialisers are positional and must follow the member order
// of TargetColumns.
const Nolbe::TargetColumns kPatient = {
    {"f1", "f2", "f3", "f4"},
    "f5", "f6", "f7",
    {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"},
    {"c1", "c2", "c3", "c4", "c5", "a1", "a2", "a3", "a4", "a5"},
};

// Without c6: 血糖 goes into c5 as the other laboratory values do.
const Nolbe::TargetColumns kPatientWithC6 = {
    {"f1", "f2", "f3", "f4"},
    "f5", "f6", "f7",
    {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"},
    {"c1", "c2", "c3", "c4", nullptr, "a1", "a2", "a3", "a4", "a5"},
};

// Any DaoException counts as a missing column, whatever its cause.
bool HasColumn(Database &db, const QString &table, const QString &column)
{
    try {
        db.GetFieldInfo(table, column);
        return true;
    } catch (const DaoException &) {
        return false;
    }
}

} // namespace

// Number 7 ends the key in "007"; 1234 keeps its four digits.
QString RecordKey(QDate day, int number)
{
    return day.toString(QStringLiteral("yyyyMMdd")) + QString::asprintf("%03d", number);
}

int CPastriApp::UploadToTarget(int testDataId)
{
    Database target;
    OpenTarget(target);
    std::unique_ptr<Database> source = OpenDatabase(Database::Mode::ReadOnly);
    PlugIn::CHemraRecordset record(source.get());
    PlugIn::CViscSet visc(source.get());
    Nolbe::OpenSource(testDataId, record, visc);

    const QString key = RecordKey(record.GetFieldValue(QStringLiteral("日期")).dateTime().date(),
                                  record.GetFieldInt(QStringLiteral("序号")));
    const bool withC6 = HasColumn(target, QStringLiteral("patient"), QStringLiteral("c6"));

    CYembaSet patient(&target);
    patient.SetFilter(QStringLiteral("recordnum = ?"), {key});
    patient.Open();
    // Both flags together mean that the filter found no row.
    if (patient.IsBOF() && patient.IsEOF())
        patient.AddNew();
    else
        patient.Edit();
    patient.SetFieldValue(QStringLiteral("recordnum"), key);
    Nolbe::CopyValues(patient, record, visc, withC6 ? kPatientWithC6 : kPatient);
    const auto para = Nolbe::ModelParameters(record);
    // Without parameters Null is written, clearing what an earlier upload left.
    patient.SetFieldValue(QStringLiteral("a"), para ? DaoValue((*para)[0]) : DaoValue());
    patient.SetFieldValue(QStringLiteral("b"), para ? DaoValue((*para)[1]) : DaoValue());
    patient.SetFieldValue(QStringLiteral("ctype"), para ? DaoValue(qint16(0)) : DaoValue());
    if (withC6) {
        // The values as the workstation holds them, unrounded; a workstation without
        // 低密脂蛋白 leaves c5 as it was rather than with a glucose value.
        patient.SetFieldValue(QStringLiteral("c6"), record.GetFieldValue(QStringLiteral("血糖")));
        // The null name in kPatientWithC6 kept CopyValues away from c5.
        if (HasColumn(*source, QStringLiteral("TestData"), QStringLiteral("低密脂蛋白")))
            patient.SetFieldValue(QStringLiteral("c5"), record.GetFieldValue(QStringLiteral("低密脂蛋白")));
    }
    patient.Update();
    return 1;
}

} // namespace Pastri
