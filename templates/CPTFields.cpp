/*
 * Computes the texts of a template page at the moment it is drawn: analysis, company name, print
 * time, and values bound to the record through an item name. The RecordText helpers decide whether
 * a record can be used, read its sex and mark values against ranges. The record-bound classes
 * refresh their text under the rule in wantsRefresh, store it with SetText, and then draw it.
 * Since the text is stored in the object, a sample put there in the designer counts as its text on
 * later draws.
 */
#include "templates/CPTFields.h"

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "model/NormalRange.h"
#include "platform/CArchive.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "templates/TemplateHost.h"

#include <QDateTime>
#include <cstdlib>

// Each class is registered with its direct base and schema number 1. In MFC-style archives the
// class name and schema identify stored objects, so changing either affects reading saved ones.
IMPLEMENT_SERIAL(CPTAnalyseResult, CPTLabel, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTComName, CPTLabel, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTPrintTime, CPTLabel, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTFieldValue, CPTLabel, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTFieldNormal, CPTFieldValue, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTFieldUnit, CPTFieldValue, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTFieldShearRate, CPTFieldValue, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTFieldVisc, CPTFieldValue, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CPTFieldViscNormal, CPTFieldValue, VERSIONABLE_SCHEMA | 1)

namespace {

// Equal red, green and blue parts, so the byte order of the colour makes no difference.
constexpr quint32 kGrey = 0x00808080;

Database *DatabaseOf(const PTDrawContext &context)
{
    return context.record ? context.record->GetDatabase() : nullptr;   // null: the main one
}

QString RangeFor(const CItemSet &items, bool male)
{
    return male ? items.m_MaleNormal : items.m_FemaleNormal;
}

// The sex of the drawing's record; female without a usable record or on a database error.
bool MaleOrFemale(const PTDrawContext &context)
{
    // Lets a caller work without a record. The classes that require a usable record call IsMale
    // directly, so their own catch sees the error.
    if (!RecordText::IsUsable(context.record))
        return false;
    try {
        return RecordText::IsMale(*context.record);
    } catch (const DaoException &) {
        return false;
    }
}

// Opens the record's Visc rows by ascending rate and moves to the N-th (N 0 as 1).
void OpenViscRow(CViscSet &visc, const CHemraRecordset &record, int n)
{
    visc.OpenForTest(record.GetFieldInt(QStringLiteral("TestDataID")));
    // For n 3 the loop steps twice and stands on the third row; n of 1 or less stays on the first.
    // With too few rows it stops at the end, so callers have to test IsEOF before reading.
    for (int i = 1; i < n && !visc.IsEOF(); ++i)
        visc.MoveNext();
}

} // namespace

namespace RecordText {

bool IsUsable(const CHemraRecordset *record)
{
    // Both flags set together mean an empty set; one alone does not. The order matters, as the
    // flags are asked only of a record that is present and open.
    return record && record->IsOpen() && !(record->IsBOF() && record->IsEOF());
}

bool IsMale(const CHemraRecordset &record)
{
    return record.GetFieldInt(QStringLiteral("性别")) != 0;
}

QString Marked(const QString &value, const QString &range)
{
    // Each outcome appends something, so the result is no longer the plain column value and should
    // be marked only once. A value of 5.2 with outcome 1 becomes "5.2↑".
    switch (CompareWithRange(range, value)) {
    case 1: return value + QStringLiteral("↑");
    case -1: return value + QStringLiteral("↓");
    default: return value + QStringLiteral("  ");
    }
}

bool FindShearRateRange(Database *db, float rate, bool male, QString *range)
{
    // The rate as it would be printed with two decimals, compared with the stored float,
    // so a rate of 2.2 finds its row.
    const float wanted = float(QString::asprintf("%.2f", double(rate)).toDouble());
    CShearRateSet rates(db);
    rates.Open();
    for (; !rates.IsEOF(); rates.MoveNext()) {
        // The first matching row wins. Without a match range is left untouched, so callers pass in
        // a string that is already empty.
        if (rates.m_ShearRate == wanted) {
            *range = male ? rates.m_MaleNormal : rates.m_FemaleNormal;
            return true;
        }
    }
    return false;
}

} // namespace RecordText

QString CPTAnalyseResult::SampleText()
{
    return QStringLiteral("综合测试基本正常。\n血流变测试轻度异常。\n血流变测试中度异常。\n"
                          "高粘血症倾向，建议三个月后复查。\n贫血症倾向，建议三个月后复查。\n糖尿病倾向。\n"
                          "高脂血症倾向。\n红细胞聚集症倾向。\n高凝血症倾向。\n");
}

void CPTAnalyseResult::Draw(const PTDrawContext &context)
{
    // Printing recomputes even when a text is present, but without a usable record the existing
    // text is kept and drawn.
    if (!context.designMode || GetText().isEmpty()) {
        // Database errors of the analysis are not caught: they end the page.
        if (RecordText::IsUsable(context.record))
            SetText(context.record->BuildAnalysisText());
        // Tested again after the analysis, which may be missing or empty; when printing, an empty
        // analysis stays empty.
        if (context.designMode && GetText().isEmpty())
            SetText(SampleText());
    }
    drawText(context, context.designMode ? kGrey : m_font.colour);
}

void CPTComName::Draw(const PTDrawContext &context)
{
    const QString company = TemplateHost::instance().CompanyName();
    // Set on each draw, in the designer too, so a text saved with the page never outlives a change
    // of the setting. An empty setting falls back to the default name.
    SetText(company.isEmpty() ? DefaultCompanyName() : company);
    drawText(context, m_font.colour);
}

void CPTPrintTime::Draw(const PTDrawContext &context)
{
    // Taken anew on each draw, so a redraw in the designer moves the time on. HH is the 24-hour
    // clock, and upper-case MM is the month while lower-case mm is the minute: seven past three in
    // the afternoon ends in "15时07分".
    SetText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy年MM月dd日 HH时mm分")));
    drawText(context, context.designMode ? kGrey : m_font.colour);
}

void CPTFieldValue::Serialize(CArchive &ar)
{
    CPTTextBase::Serialize(ar);
    // The stored bytes are written, not the decoded name. They follow the base's data, and loading
    // has to read in that same order.
    if (ar.IsStoring())
        ar.WriteRawString(m_itemName);
    else
        m_itemName = ar.ReadRawString();
}

void CPTFieldValue::SetItemName(const QString &name)
{
    m_itemName = Gbk::encode(name);
}

QString CPTFieldValue::GetItemName() const
{
    return Gbk::decode(m_itemName);
}

void CPTFieldValue::CopyTo(CPTBase &other) const
{
    CPTTextBase::CopyTo(other);
    // The base copies its share first; the unchecked cast requires other to be a CPTFieldValue or
    // a class derived from it.
    static_cast<CPTFieldValue &>(other).m_itemName = m_itemName;
}

bool CPTFieldValue::wantsRefresh(const PTDrawContext &context) const
{
    // Printing always refreshes; the designer does so only for an empty text, which spares a saved
    // page the database lookups.
    return !context.designMode || GetText().isEmpty();
}

void CPTFieldValue::drawComputed(const PTDrawContext &context, const QString &sample)
{
    // Comes after the caller's own SetText, so a computed text that is not empty wins over the
    // sample.
    if (context.designMode && GetText().isEmpty())
        SetText(sample);
    drawText(context, context.designMode ? kGrey : m_font.colour);
}

int CPTFieldValue::viscRow() const
{
    static const QString prefix = QStringLiteral("全血粘度");
    const QString name = GetItemName();
    if (!name.startsWith(prefix))
        return 0;
    // Only the part after the prefix is parsed: "全血粘度12" gives 12, while a bare prefix gives 0,
    // which OpenViscRow treats as the first row. Characters that are not digits end the number.
    const QByteArray rest = name.mid(prefix.size()).toLatin1();
    return int(std::strtol(rest.constData(), nullptr, 10));
}

void CPTFieldValue::Draw(const PTDrawContext &context)
{
    const QString name = GetItemName();
    if (wantsRefresh(context) && RecordText::IsUsable(context.record)) {
        QString text;
        try {
            const CHemraRecordset &record = *context.record;
            // The name is checked first, so a column the record lacks yields an empty text instead
            // of a failing read.
            if (record.HasField(name)) {
                // Assigned before the lookups that can still fail. If the item set cannot be
                // opened, the value is shown without a mark.
                text = record.GetFieldText(name);
                const bool male = RecordText::IsMale(record);
                CItemSet items(record.GetDatabase());
                items.Open();
                // An item that is not listed passes an empty range to Marked.
                const QString range = items.FindByName(name) ? RangeFor(items, male) : QString();
                text = RecordText::Marked(text, range);
            }
        } catch (const DaoException &) {
            // What was built so far stands.
        }
        SetText(text);
    }
    if (context.designMode && GetText().isEmpty()) {
        // The sample follows the column's type; a column that does not exist shows its
        // name in brackets rather than ending the page.
        QString sample = QStringLiteral("[") + name + QStringLiteral("]");
        // A page drawn without a record has no database of its own, so the main one supplies the
        // column types.
        Database *db = DatabaseOf(context) ? DatabaseOf(context) : CHemraRecordset::MainDatabase();
        if (db && db->IsOpen()) {
            bool known = false;
            for (const DaoFieldInfo &field : db->GetFields(QStringLiteral("TestData")))
                known = known || field.name.compare(name, Qt::CaseInsensitive) == 0;
            // The type is asked for only once the column is known to exist; the name comparison
            // above ignores case.
            if (known) {
                switch (db->GetFieldInfo(QStringLiteral("TestData"), name).type) {
                case DaoType::Boolean: case DaoType::Byte: case DaoType::Integer:
                case DaoType::Long: case DaoType::Currency:
                    sample = QStringLiteral("12345");
                    break;
                case DaoType::Single: case DaoType::Double:
                    sample = QStringLiteral("123.45");
                    break;
                // Any other type, text for example, keeps the column name in brackets.
                default:
                    break;
                }
            }
        }
        SetText(sample);
    }
    drawText(context, context.designMode ? kGrey : m_font.colour);
}

void CPTFieldNormal::Draw(const PTDrawContext &context)
{
    static const QString sample = QStringLiteral("[正常值]");
    if (wantsRefresh(context)) {
        // Falls back to female instead of raising, so the item lookup below goes ahead without a
        // usable record.
        const bool male = MaleOrFemale(context);
        try {
            CItemSet items(DatabaseOf(context));
            items.Open();
            // An item that is not found changes the text only in the designer; a printed page
            // keeps the text it had. A database error is treated the same way.
            if (items.FindByName(GetItemName()))
                SetText(RangeFor(items, male));
            else if (context.designMode)
                SetText(sample);
        } catch (const DaoException &) {
            if (context.designMode)
                SetText(sample);
        }
    }
    drawComputed(context, sample);
}

void CPTFieldUnit::Draw(const PTDrawContext &context)
{
    if (wantsRefresh(context)) {
        // Names the item, unlike the general sample passed to drawComputed, which shows when the
        // item exists but has no unit.
        const QString missing = QStringLiteral("[") + GetItemName() + QStringLiteral(" 单位]");
        try {
            CItemSet items(DatabaseOf(context));
            items.Open();
            if (items.FindByName(GetItemName()))
                SetText(items.m_Unit);
            else if (context.designMode)
                SetText(missing);
        } catch (const DaoException &) {
            if (context.designMode)
                SetText(missing);
        }
    }
    drawComputed(context, QStringLiteral("[单位]"));
}

void CPTFieldShearRate::Draw(const PTDrawContext &context)
{
    const int n = viscRow();
    const QString sample = QStringLiteral("[切变率%1]").arg(n);
    if (wantsRefresh(context) && RecordText::IsUsable(context.record)) {
        try {
            CViscSet visc(context.record->GetDatabase());
            OpenViscRow(visc, *context.record, n);
            // Past the last row the text is emptied; the designer then shows the sample with its
            // row number, such as "[切变率3]".
            SetText(visc.IsEOF() ? QString() : QString::asprintf("%.2f", double(visc.m_ShearRate)));
        } catch (const DaoException &) {
            // Unlike the item's range and unit, which stay as they were on an error, a printed
            // rate is cleared.
            SetText(context.designMode ? sample : QString());
        }
    }
    drawComputed(context, sample);
}

void CPTFieldVisc::Draw(const PTDrawContext &context)
{
    static const QString sample = QStringLiteral("123.45");
    if (wantsRefresh(context) && RecordText::IsUsable(context.record)) {
        QString text;
        try {
            CViscSet visc(context.record->GetDatabase());
            OpenViscRow(visc, *context.record, viscRow());
            if (!visc.IsEOF()) {
                // Read before the sex and range lookups, so on a printed page an error in those
                // leaves the plain value.
                text = visc.GetFieldText(QStringLiteral("Visc"));
                const bool male = RecordText::IsMale(*context.record);
                QString range;
                RecordText::FindShearRateRange(context.record->GetDatabase(), visc.m_ShearRate, male, &range);
                text = RecordText::Marked(text, range);
            }
        } catch (const DaoException &) {
            // In the designer the sample replaces even a value that was already read.
            if (context.designMode)
                text = sample;
        }
        // Runs after an error as well, so a printed page does not show the text of an earlier
        // record.
        SetText(text);
    }
    drawComputed(context, sample);
}

void CPTFieldViscNormal::Draw(const PTDrawContext &context)
{
    const int n = viscRow();
    const QString sample = QStringLiteral("[正常值%1]").arg(n);
    if (wantsRefresh(context) && RecordText::IsUsable(context.record)) {
        QString text;
        try {
            const bool male = RecordText::IsMale(*context.record);
            CViscSet visc(context.record->GetDatabase());
            OpenViscRow(visc, *context.record, n);
            // The return value is not needed: without a matching rate text stays empty, which
            // prints as blank and shows as the sample in the designer.
            if (!visc.IsEOF())
                RecordText::FindShearRateRange(context.record->GetDatabase(), visc.m_ShearRate, male, &text);
        } catch (const DaoException &) {
            if (context.designMode)
                text = sample;
        }
        SetText(text);
    }
    drawComputed(context, sample);
}
