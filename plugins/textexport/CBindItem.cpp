/*
 * Turns the current workstation record and its viscosity rows into the text lines an outside
 * system reads. RefreshAll hands one Published to each binding, which empties its record data,
 * reads key, date and sex, and then fills its value from a record column or a Visc row, depending
 * on its kind. FormatLine must come after that, as it only joins what Refresh left in the members.
 * Serialize stores the configuration together with the last refreshed texts, so a loaded set holds
 * old values until it is refreshed.
 */
#include "plugins/textexport/CBindItem.h"

#include "model/NormalRange.h"
#include "platform/CArchive.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "plugins/PlugInRecords.h"

namespace TextExport {

IMPLEMENT_SERIAL(CBindItem, CObject, CBindItem::kSchema)
IMPLEMENT_SERIAL(CBindItems, CObject, CBindItems::kSchema)

namespace {

// The time of day is dropped: 5 March 2024 becomes "2024-03-05" for Ivren and "20240305"
// otherwise. Null gives an empty text, while a value that is neither a date nor text readable as
// one gives "Invalid DateTime".
QString FormatDate(const DaoValue &value, Flavour flavour)
{
    if (value.isNull())
        return QString();
    QDateTime when;
    if (value.type() == DaoType::Date)
        when = value.dateTime();
    else if (value.isText())
        when = DaoValue::dateFromText(value.text());
    if (!when.isValid())
        return QStringLiteral("Invalid DateTime");
    return when.date().toString(flavour == Flavour::Ivren ? QStringLiteral("yyyy-MM-dd")
                                                          : QStringLiteral("yyyyMMdd"));
}

// Range bounds of a two-number range, written with "%g"; flag against the range.
void TakeRange(CBindItem &item, const QString &range)
{
    float low = 0.0f;
    float high = 0.0f;
    // The bounds change only for a two-number range; otherwise they stay as Refresh emptied them.
    // The flag below compares m_strValueText, so callers must set that first.
    if (ParseNormalRange(range, &low, &high) == kRangeInterval) {
        item.m_strLow = NumberText::format("%g", double(low));
        item.m_strHigh = NumberText::format("%g", double(high));
    }
    item.m_strFlag = QString::number(CompareWithRange(range, item.m_strValueText, true));
}

} // namespace

QString ViscosityItemName(int index)
{
    return QStringLiteral("全血粘度%1").arg(index + 1);
}

std::unique_ptr<CBindItem> CBindItem::Clone() const
{
    return std::make_unique<CBindItem>(*this);
}

void CBindItem::Refresh(const Published &source)
{
    // Code, English name, spare field, item name, index and kind are the configuration and are not
    // touched here.
    m_strKey.clear();
    m_strDisplay.clear();
    m_strValue.clear();
    m_strUnit.clear();
    m_strLow.clear();
    m_strHigh.clear();
    m_strFlag = QStringLiteral("0");
    m_strDoctor.clear();
    m_strDate.clear();
    m_strValueText.clear();

    // Without a current row nothing more is read, not even published Visc rows, and the emptied
    // members stand.
    PlugIn::CHemraRecordset *record = source.record;
    if (!record || !record->IsOpen() || record->IsBOF() || record->IsEOF())
        return;

    bool male = false;
    try {
        // Sex decides which normal range is used below; male stays false when it cannot be read.
        male = record->GetFieldValue(QStringLiteral("性别")).toBool();
        m_strDate = FormatDate(record->GetFieldValue(QStringLiteral("日期")), source.flavour);
        if (source.flavour == Flavour::Ivren) {
            m_strKey = VariantToText(record->GetFieldValue(QStringLiteral("条码")));
            m_strDoctor = VariantToText(record->GetFieldValue(QStringLiteral("检验医生")));
        } else {
            m_strKey = VariantToText(record->GetFieldValue(QStringLiteral("序号")));
        }
    } catch (const DaoException &) {
        // A column the database lacks: what was read so far stands.
    }

    if (m_nKind == kColumn)
        RefreshColumn(source, male);
    else
        RefreshVisc(source, male);
}

void CBindItem::RefreshColumn(const Published &source, bool male)
{
    m_strDisplay = m_strDBName;
    if (source.flavour == Flavour::Jastel && m_strDBName == kAnalysisItem) {
        // The line is '/'-separated: the text may not add fields.
        m_strValueText = source.record->BuildAnalysisText();
        m_strValueText.replace(u'/', u'\\');
        m_strValue = m_strValueText;
        return;
    }
    try {
        // m_strValue is assigned last, after the item lookup, so the handler need not clear it: it
        // is still empty from Refresh.
        const QString valueText = VariantToText(source.record->GetFieldValue(m_strDBName));
        PlugIn::CItemSet item(source.record->GetDatabase());
        item.SetFilter(QStringLiteral("[Name] = ?"), {m_strDBName});
        item.Open();
        m_strValueText = valueText;
        // An item missing from the table still sends its value, with no unit or range and flag
        // "0".
        if (!item.IsEOF()) {
            TakeRange(*this, male ? item.m_MaleNormal : item.m_FemaleNormal);
            m_strUnit = item.m_Unit;
        }
        m_strValue = valueText;
    } catch (const DaoException &) {
        m_strValueText.clear();
        m_strLow.clear();
        m_strHigh.clear();
        m_strFlag = QStringLiteral("0");
    }
}

void CBindItem::RefreshVisc(const Published &source, bool male)
{
    if (!source.visc)
        return;
    try {
        CViscSet &visc = *source.visc;
        if (visc.IsBOF() && visc.IsEOF())
            return;
        // The bindings of a set share this recordset, so each rewinds it. Index 2 takes two steps
        // to the third row; with only two rows the loop stops at the end and the binding stays
        // empty.
        visc.MoveFirst();
        for (int i = 0; i < m_nIndex && !visc.IsEOF(); ++i)
            visc.MoveNext();
        if (m_nIndex < 0 || visc.IsEOF())
            return;
        const float rate = visc.m_ShearRate;
        if (m_nKind == kShearRate) {
            m_strValueText = NumberText::format("%g", double(rate));
            m_strDisplay = m_strValueText;
            m_strValue = m_strValueText;
            return;
        }
        // A viscosity of 4.567 goes out as "4.57", and a rate of 200 gives the display name
        // "全血粘度(200)".
        m_strValueText = NumberText::format("%.2f", double(visc.m_Visc));
        m_strDisplay = QStringLiteral("全血粘度(%1)").arg(NumberText::format("%g", double(rate)));
        // Rates are compared as the floats they were stored from.
        CShearRateSet rates(visc.GetDatabase());
        rates.Open();
        QString range;
        for (; !rates.IsEOF(); rates.MoveNext()) {
            if (rates.m_ShearRate == rate) {
                range = male ? rates.m_MaleNormal : rates.m_FemaleNormal;
                break;
            }
        }
        TakeRange(*this, range);
        m_strUnit = QStringLiteral("mPa.s");
        m_strValue = m_strValueText;
    } catch (const DaoException &) {
        m_strValueText.clear();
        m_strValue.clear();
        m_strLow.clear();
        m_strHigh.clear();
        m_strFlag = QStringLiteral("0");
    }
}

QString CBindItem::FormatLine(Flavour flavour) const
{
    if (flavour == Flavour::Ivren) {
        const QStringList fields = {m_strKey,   m_strCode, m_strDisplay, m_strEnglish, m_strValue, m_strSpare,
                                    m_strLow,   m_strHigh, m_strFlag,    m_strDoctor,  m_strDate};
        return fields.join(u'\t') + u'\n';
    }
    // For example "20240305/17/A1/4.57": date, key, code and value.
    return QStringList {m_strDate, m_strKey, m_strCode, m_strValue}.join(u'/') + u'\n';
}

void CBindItem::Serialize(CArchive &ar)
{
    // One array serves both directions, so storing and loading cannot drift apart; changing its
    // order or length would misread files already stored.
    QString *const texts[] = {&m_strKey,   &m_strCode, &m_strDisplay, &m_strEnglish, &m_strValue,
                              &m_strUnit,  &m_strSpare, &m_strLow,    &m_strHigh,    &m_strFlag,
                              &m_strDoctor, &m_strDate, &m_strDBName};
    if (ar.IsStoring()) {
        for (QString *text : texts)
            ar << *text;
        ar << m_nIndex << m_nKind;
    } else {
        for (QString *text : texts)
            ar >> *text;
        ar >> m_nIndex >> m_nKind;
    }
}

std::unique_ptr<CBindItems> CBindItems::Clone() const
{
    auto copy = std::make_unique<CBindItems>();
    for (const auto &item : m_items)
        copy->m_items.push_back(item->Clone());
    copy->m_nFlag = m_nFlag;
    return copy;
}

void CBindItems::RefreshAll(const Published &source)
{
    for (const auto &item : m_items)
        item->Refresh(source);
}

CBindItem *CBindItems::FindByDBName(const QString &name) const
{
    for (const auto &item : m_items) {
        if (item->m_strDBName.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

void CBindItems::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar.WriteObjectList(m_items);
        ar << m_nFlag;
        return;
    }
    // Read into a local list first, so m_items stays as it was until the list is complete. Null
    // entries are dropped because RefreshAll, Clone and FindByDBName dereference every item.
    std::vector<std::unique_ptr<CBindItem>> items = ar.ReadObjectList<CBindItem>();
    m_items.clear();
    for (auto &item : items) {
        if (item)
            m_items.push_back(std::move(item));
    }
    ar >> m_nFlag;
}

} // namespace TextExport
