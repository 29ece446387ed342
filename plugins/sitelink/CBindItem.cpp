/*
 * Turns bindings into the texts an upload writes, and stores the sets in the settings archive.
 * RefreshAll hands the same published record and Visc rows to each item, which reads either a
 * record column or one numbered Visc row and then looks up the normal range that decides its flag.
 * Value and range last only from a refresh to the write: cloning drops them and the archive leaves
 * them out. Two runtime classes share the stored name CBindItems but differ in schema, so writing
 * follows m_bWithTestKind while reading follows the schema found in the file.
 */
#include "plugins/sitelink/CBindItem.h"

#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "model/NormalRange.h"
#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/CClassRegistry.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "plugins/PlugInRecords.h"

namespace SiteLink {

IMPLEMENT_SERIAL(CBindItem, CObject, CBindItem::kSchema | VERSIONABLE_SCHEMA)

// By hand rather than IMPLEMENT_SERIAL: a set names the class it is stored as, and
// Gallin's sets are stored under the same name with schema 1.
CObject *CBindItems::CreateObject()
{
    return new CBindItems;
}

const CRuntimeClass CBindItems::runtimeClass = {"CBindItems", CBindItems::kSchema | VERSIONABLE_SCHEMA,
                                                &CBindItems::CreateObject, RUNTIME_CLASS(CObject)};

namespace {
// A set created through the schema 1 class starts with the flag off, so saving it again picks the
// same class and layout.
CObject *CreateWithoutTestKind()
{
    auto *set = new CBindItems;
    set->m_bWithTestKind = false;
    return set;
}
} // namespace

const CRuntimeClass CBindItems::withoutTestKindClass = {"CBindItems", 1 | VERSIONABLE_SCHEMA,
                                                        &CreateWithoutTestKind, RUNTIME_CLASS(CBindItems)};

// Serialize tests the same flag when storing, which keeps the schema recorded for the object in
// step with the fields that follow it.
const CRuntimeClass *CBindItems::GetRuntimeClass() const
{
    return m_bWithTestKind ? &runtimeClass : &withoutTestKindClass;
}

namespace {

QString FlagOf(const QString &range, const QString &value)
{
    // A zero result is flagged like any other, as the text export does.
    const int compared = CompareWithRange(range, value, true);
    return compared < 0 ? QStringLiteral("L") : compared > 0 ? QStringLiteral("H") : QStringLiteral("N");
}

// A date value is formatted directly, a text is parsed as a date first, and any other type gives
// an empty text.
QString TextOf(const DaoValue &value, const QString &format)
{
    if (value.type() == DaoType::Date)
        return value.dateTime().toString(format);
    if (value.isText())
        return DaoValue::dateFromText(value.text()).toString(format);
    return QString();
}

} // namespace

void RegisterClasses(CClassRegistry &registry, bool withTestKind)
{
    registry.add(RUNTIME_CLASS(CBindItem));
    registry.add(withTestKind ? RUNTIME_CLASS(CBindItems) : &CBindItems::withoutTestKindClass);
}

void WriteBindSets(CArchive &ar, const BindSets &sets)
{
    ar << qint32(sets.size());
    for (const auto &set : sets)
        ar.WriteObject(set.get());
}

void ReadBindSets(CArchive &ar, BindSets &sets)
{
    qint32 count = 0;
    ar >> count;
    // Without this test a negative count would skip the loop and a damaged file would pass as one
    // without sets.
    if (count < 0)
        throw CArchiveException(CArchiveException::badLength, QStringLiteral("绑定的数目无效"));
    for (qint32 i = 0; i < count; ++i) {
        auto set = ar.ReadNewObject<CBindItems>();
        // Null objects are dropped, because WriteLabResults, RefreshAll and Clone work on sets
        // that exist.
        if (set)
            sets.push_back(std::move(set));
    }
}

std::unique_ptr<CBindItem> CBindItem::Clone() const
{
    // Copies everything, then blanks the three fields that are not stored, so a clone carries just
    // what a binding read back from the file would.
    auto copy = std::make_unique<CBindItem>(*this);
    copy->m_strTestNo.clear();
    copy->m_strRange.clear();
    copy->m_strValue.clear();
    return copy;
}

void CBindItem::ApplyLocalField()
{
    const QString viscosity = QStringLiteral("全血粘度");
    const QString rate = QStringLiteral("全血切变率");
    // Reads the run of digits right after the prefix: "全血粘度10" gives 10. A prefix without digits
    // gives 0, which RefreshVisc turns away because its index counts from 1.
    const auto numberAfter = [this](const QString &prefix) {
        const QString rest = m_strLocalField.mid(prefix.size());
        qsizetype end = 0;
        while (end < rest.size() && rest[end].isDigit())
            ++end;
        return rest.left(end).toInt();
    };
    if (m_strLocalField.startsWith(viscosity)) {
        m_nKind = kViscosity;
        m_nIndex = numberAfter(viscosity);
    } else if (m_strLocalField.startsWith(rate)) {
        m_nKind = kShearRate;
        m_nIndex = numberAfter(rate);
    } else {
        m_nKind = kColumn;
    }
}

void CBindItem::Refresh(const Published &source)
{
    // Blanked first, so a binding that finds nothing shows an empty result with flag N and not the
    // previous record's. The units are not reset here; RefreshColumn and the viscosity branch set
    // them.
    m_strValue.clear();
    m_strResult.clear();
    m_strFlag = QStringLiteral("N");
    m_strResultTime.clear();
    m_strRange.clear();

    PlugIn::CHemraRecordset *record = source.record;
    if (!record || !record->IsOpen() || record->IsBOF() || record->IsEOF())
        return;
    // A record without these columns fails the upload.
    const bool male = record->GetFieldValue(QStringLiteral("性别")).toBool();
    m_strResultTime = TextOf(record->GetFieldValue(QStringLiteral("日期")), QStringLiteral("yyyy-MM-dd"))
                      + QLatin1Char(' ')
                      + TextOf(record->GetFieldValue(QStringLiteral("时间")), QStringLiteral("HH:mm:ss"));
    if (m_nKind == kColumn)
        RefreshColumn(source, male);
    else
        RefreshVisc(source, male);
}

void CBindItem::RefreshColumn(const Published &source, bool male)
{
    try {
        m_strValue = VariantToText(source.record->GetFieldValue(m_strLocalField));
        PlugIn::CItemSet item(source.record->GetDatabase());
        // The range is looked up under the same name as the record column. Passing the name as a
        // parameter keeps quotes in it from breaking the filter.
        item.SetFilter(QStringLiteral("[Name] = ?"), {m_strLocalField});
        item.Open();
        if (!item.IsEOF()) {
            m_strRange = male ? item.m_MaleNormal : item.m_FemaleNormal;
            m_strUnits = item.m_Unit;
        } else {
            m_strRange.clear();
            m_strUnits.clear();
        }
        m_strFlag = FlagOf(m_strRange, m_strValue);
        // Set last: if the item lookup raises, the result stays empty and the flag N, even though
        // m_strValue may already be filled.
        m_strResult = m_strValue;
    } catch (const DaoException &) {
        // A local field that names no column: the binding stays empty.
    }
}

void CBindItem::RefreshVisc(const Published &source, bool male)
{
    if (!source.visc)
        return;
    try {
        CViscSet &visc = *source.visc;
        // MoveFirst needs at least one row; BOF and EOF together mean there is none.
        if (m_nIndex < 1 || (visc.IsBOF() && visc.IsEOF()))
            return;
        // The bindings of a set share this record set and each leaves it on its own row, so the
        // count has to restart from the first.
        visc.MoveFirst();
        // Moves index minus one times: index 3 moves twice and stops on the third row. With only
        // two rows it ends at EOF, and the binding stays blank.
        for (int i = 1; i < m_nIndex && !visc.IsEOF(); ++i)
            visc.MoveNext();
        if (visc.IsEOF())
            return;
        const float rate = visc.m_ShearRate;
        // A shear rate has no normal range, so it leaves here with flag N. "%g" writes 200 as
        // "200" and 37.5 as "37.5".
        if (m_nKind == kShearRate) {
            m_strValue = NumberText::format("%g", double(rate));
            m_strResult = m_strValue;
            return;
        }
        m_strValue = NumberText::format("%.2f", double(visc.m_Visc));
        // Rates are compared as the floats they were stored from.
        CShearRateSet rates(visc.GetDatabase());
        rates.Open();
        // The first row with the same rate supplies the range; without a match it stays empty, as
        // Refresh left it.
        for (; !rates.IsEOF(); rates.MoveNext()) {
            if (rates.m_ShearRate == rate) {
                m_strRange = male ? rates.m_MaleNormal : rates.m_FemaleNormal;
                break;
            }
        }
        // Judged on the text rounded to two decimals, so the flag agrees with the result that is
        // written: 4.256 is compared as 4.26.
        m_strFlag = FlagOf(m_strRange, m_strValue);
        m_strUnits = QStringLiteral("mPa.s");
        m_strResult = m_strValue;
    } catch (const DaoException &) {
        // An empty or missing Visc table: the binding stays as far as it got.
    }
}

void CBindItem::Serialize(CArchive &ar)
{
    // One list serves both directions, so reading and writing cannot differ in order. Moving an
    // entry makes settings files already saved unreadable.
    QString *const texts[] = {&m_strItemNo, &m_strPrintOrder, &m_strItemName, &m_strItemCode,
                              &m_strResult, &m_strUnits,      &m_strFlag,     &m_strInstrument,
                              &m_strResultTime};
    if (ar.IsStoring()) {
        ar << m_strReserved << m_strLocalField << m_nKind << m_nIndex;
        for (QString *text : texts)
            ar << *text;
    } else {
        ar >> m_strReserved >> m_strLocalField >> m_nKind >> m_nIndex;
        for (QString *text : texts)
            ar >> *text;
    }
}

std::unique_ptr<CBindItems> CBindItems::Clone() const
{
    auto copy = std::make_unique<CBindItems>();
    for (const auto &item : m_items)
        copy->m_items.push_back(item->Clone());
    copy->m_strTableName = m_strTableName;
    copy->m_nType = m_nType;
    copy->m_nTestKind = m_nTestKind;
    // Copied too, so that the clone is saved under the same schema as its source.
    copy->m_bWithTestKind = m_bWithTestKind;
    return copy;
}

void CBindItems::RefreshAll(const Published &source)
{
    for (const auto &item : m_items)
        item->Refresh(source);
}

void CBindItems::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar.WriteObjectList(m_items);
        ar << m_strTableName << m_nType;
        if (m_bWithTestKind)
            ar << m_nTestKind;
        return;
    }
    // Read into a local list first, so a failure among the objects leaves m_items untouched. Nulls
    // are then dropped, since Clone and RefreshAll dereference each item without a test.
    std::vector<std::unique_ptr<CBindItem>> items = ar.ReadObjectList<CBindItem>();
    m_items.clear();
    for (auto &item : items)
        if (item)
            m_items.push_back(std::move(item));
    ar >> m_strTableName >> m_nType;
    // A set stored with the test kind carries it, whichever link reads it.
    m_nTestKind = 0;
    if (ar.GetObjectSchema() > 1)
        ar >> m_nTestKind;
}

} // namespace SiteLink
