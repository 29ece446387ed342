/*
 * Draws a record column as text with a mark against its normal range, and gives the derived texts
 * their shared rules. The item name, kept as GBK bytes, selects the column and the item row. A
 * derived Draw asks wantsRefresh, looks up its own value, stores it with SetText and ends in
 * drawComputed, which fills in a sample in the designer and paints.
 */
#include "templates/CPTFieldValue.h"

#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "platform/CArchive.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "templates/RecordText.h"

#include <cstdlib>

IMPLEMENT_SERIAL(CPTFieldValue, CPTLabel, VERSIONABLE_SCHEMA | 1)

void CPTFieldValue::Serialize(CArchive &ar)
{
    // The base's data comes first and the item name's bytes after it; both directions have to keep
    // this order.
    CPTTextBase::Serialize(ar);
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
    // The cast is unchecked, so other has to be a CPTFieldValue or derived from it.
    static_cast<CPTFieldValue &>(other).m_itemName = m_itemName;
}

bool CPTFieldValue::wantsRefresh(const PTDrawContext &context) const
{
    return !context.designMode || GetText().isEmpty();
}

void CPTFieldValue::drawComputed(const PTDrawContext &context, const QString &sample)
{
    // The sample is stored as the object's text, so the next designer draw finds a text and
    // wantsRefresh returns false until it is emptied.
    if (context.designMode && GetText().isEmpty())
        SetText(sample);
    drawText(context, context.designMode ? RecordText::kGreyText : m_font.colour);
}

int CPTFieldValue::viscRow() const
{
    static const QString prefix = QStringLiteral("全血粘度");
    const QString name = GetItemName();
    if (!name.startsWith(prefix))
        return 0;
    // strtol stops at the first character that is not a digit and gives 0 without digits: "全血粘度3"
    // gives 3, and the bare prefix gives 0.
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
            // An unknown column leaves text empty, and SetText below then clears what was shown
            // before.
            if (record.HasField(name)) {
                // Taken before the sex and item lookups, so an error in those still leaves the
                // unmarked value to show.
                text = record.GetFieldText(name);
                const bool male = RecordText::IsMale(record);
                CItemSet items(record.GetDatabase());
                items.Open();
                const QString range = items.FindByName(name) ? RecordText::RangeFor(items, male) : QString();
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
        // Without a record's database the column types come from the main one, so an unbound
        // designer page still gets typed samples.
        Database *db = RecordText::DatabaseOf(context) ? RecordText::DatabaseOf(context) : CHemraRecordset::MainDatabase();
        if (db && db->IsOpen()) {
            bool known = false;
            for (const DaoFieldInfo &field : db->GetFields(QStringLiteral("TestData")))
                known = known || field.name.compare(name, Qt::CaseInsensitive) == 0;
            // GetFieldInfo is asked only about a column that the list above contains, whatever its
            // letter case.
            if (known) {
                switch (db->GetFieldInfo(QStringLiteral("TestData"), name).type) {
                case DaoType::Boolean: case DaoType::Byte: case DaoType::Integer:
                case DaoType::Long: case DaoType::Currency:
                    sample = QStringLiteral("12345");
                    break;
                case DaoType::Single: case DaoType::Double:
                    sample = QStringLiteral("123.45");
                    break;
                // Columns of other types, such as text, keep the bracketed name.
                default:
                    break;
                }
            }
        }
        SetText(sample);
    }
    drawText(context, context.designMode ? RecordText::kGreyText : m_font.colour);
}
