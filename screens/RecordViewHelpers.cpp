/*
 * Gathers the settings, list and text-size lookups with which the record views fill and guard
 * their editors. OpenDistinctValues builds the query whose rows DistinctValueTexts turns into a
 * list, and TextColumnSize gives the limit that TextFits checks. Nothing is kept between calls.
 * Database errors in the list functions are logged and leave a short or empty list, while
 * LibraryNameOfCode lets them through to its caller.
 */
#include "screens/RecordViewHelpers.h"

#include "model/AppSettings.h"
#include "model/CHemraRecordset.h"
#include "model/CLibrarySet.h"
#include "model/NormalRange.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoConvert.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "screens/IScreenHost.h"
#include "templates/PTAttributes.h"

#include <QComboBox>
#include <QLineEdit>

Q_LOGGING_CATEGORY(lcRecordViews, "hemra.recordviews")

namespace RecordViews {

bool PromptLog()
{
    const CSettingsStore store(CSettingsStore::kWorkstation);
    return store.GetProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, AppSettings::kPromptLogDefault) != 0;
}

RangeColours ReadRangeColours()
{
    const CSettingsStore store(CSettingsStore::kWorkstation);
    RangeColours colours;
    colours.above = ColorFromRef(quint32(store.GetProfileInt(AppSettings::kSettings, AppSettings::kAboveRangeColour, 0)));
    colours.below = ColorFromRef(quint32(store.GetProfileInt(AppSettings::kSettings, AppSettings::kBelowRangeColour, 0)));
    return colours;
}

bool IsLoginName(const QString &item)
{
    return item == QStringLiteral("检验医生") || item == QStringLiteral("核对医生");
}

bool IsUsable(const CHemraRecordset *record)
{
    // BOF and EOF together mean that there are no rows. One of them alone only means that the
    // cursor has run past an end, and such a record still counts as usable.
    return record && record->IsOpen() && !(record->IsBOF() && record->IsEOF());
}

// Measures an optional sign and the digits after it, then converts just that part: for " +12abc"
// end stops at 3 and "+12" gives 12. A number too large for an int fails like a missing one, with
// ok false and 0 returned. ok must not be null.
int LeadingInt(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    const qsizetype digits = end;
    // isDigit also accepts the digits of other scripts, so the second test keeps the scan to ASCII
    // 0 to 9.
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128)
        ++end;
    const int value = t.left(end).toInt(ok);
    if (end == digits)
        *ok = false;
    return *ok ? value : 0;
}

QStringList LibraryNames(const QString &itemClass)
{
    QStringList names;
    Database *library = ScreenHost::LibraryDatabase();
    if (!library)
        return names;
    try {
        CLibrarySet lib(library);
        lib.OpenClass(itemClass);
        // Names read before a database error stay in the list, so a failure halfway gives a
        // shorter list, not an empty one.
        for (; !lib.IsEOF(); lib.MoveNext())
            AppendNew(names, {lib.m_Name});
    } catch (const DaoException &e) {
        qCWarning(lcRecordViews) << "library list of" << itemClass << "failed:" << e.message();
    }
    return names;
}

QString LibraryNameOfCode(const QString &itemClass, const QString &text)
{
    Database *library = ScreenHost::LibraryDatabase();
    if (!library || text.isEmpty())
        return text;
    CLibrarySet lib(library);
    lib.OpenClass(itemClass);
    // The text is handed over as a parameter and not pasted into the criterion, so a quote in it
    // cannot break the expression.
    return lib.FindFirst(QStringLiteral("[Code] = ?"), {DaoValue(text)}) ? lib.m_Name : text;
}

QStringList MruLines(const QString &mru)
{
    QStringList lines;
    // A closing line break leaves an empty last piece: "A\r\nB\r\n" splits into three pieces and
    // gives two lines.
    for (const QString &line : mru.split(QStringLiteral("\r\n"))) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

void AppendNew(QStringList &list, const QStringList &more)
{
    for (const QString &text : more) {
        // Tested against the growing list, so repeats within more are dropped too: {A, B} with {B,
        // C, C} becomes {A, B, C}. Order of first appearance is kept.
        if (!list.contains(text))
            list << text;
    }
}

std::unique_ptr<CHemraRecordset> OpenDistinctValues(const QString &column, Database *db)
{
    if (!db)
        db = CHemraRecordset::MainDatabase();
    if (!db)
        return nullptr;
    try {
        // The name reaches the statement only as one of TestData's own columns, quoted.
        bool known = false;
        for (const DaoFieldInfo &field : db->GetFields(QStringLiteral("TestData")))
            known = known || field.name == column;
        if (!known) {
            qCWarning(lcRecordViews) << "no TestData column" << column;
            return nullptr;
        }
        const QString name = Database::QuoteIdentifier(column);
        QString sql = QStringLiteral("SELECT DISTINCT %1 FROM TestData").arg(name);
        const QString except = column + QStringLiteral("_Except");
        if (db->HasTable(except)) {
            const QList<DaoFieldInfo> fields = db->GetFields(except);
            if (!fields.isEmpty()) {
                // NOT EXISTS is used because NOT IN would give no rows at all as soon as the
                // exception column held a null. The three names go in with one arg call, so a
                // percent sign inside a name is not taken for a place marker.
                sql += QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM %1 AS e WHERE e.%2 = TestData.%3)")
                           .arg(Database::QuoteIdentifier(except), Database::QuoteIdentifier(fields.first().name),
                                name);
            }
        }
        auto values = std::make_unique<CHemraRecordset>(db);
        values->Open(Recordset::dbOpenSnapshot, sql);
        return values;
    } catch (const DaoException &e) {
        qCWarning(lcRecordViews) << "distinct values of" << column << "failed:" << e.message();
        return nullptr;
    }
}

QStringList DistinctValueTexts(const QString &column, Database *db)
{
    QStringList texts;
    const std::unique_ptr<CHemraRecordset> values = OpenDistinctValues(column, db);
    if (!values)
        return texts;
    try {
        for (; !values->IsEOF(); values->MoveNext()) {
            const QString text = VariantToText(values->GetFieldValue(0));
            // The query made the stored values distinct, but different values may still come out
            // as the same display text, hence the second check for repeats.
            if (!text.isEmpty())
                AppendNew(texts, {text});
        }
    } catch (const DaoException &e) {
        qCWarning(lcRecordViews) << "distinct values of" << column << "failed:" << e.message();
    }
    return texts;
}

int TextColumnSize(const QString &column, Database *db)
{
    if (!db)
        db = CHemraRecordset::MainDatabase();
    if (!db || column.isEmpty())
        return 0;
    try {
        const DaoFieldInfo info = db->GetFieldInfo(QStringLiteral("TestData"), column);
        // A size of 0 stands for "no limit" in LimitInput, so columns of other types do not
        // restrict typing.
        return info.type == DaoType::Text ? info.size : 0;
    } catch (const DaoException &) {
        return 0;   // not a column of TestData
    }
}

QString CutTextNote(int size)
{
    return QStringLiteral("输入的文字超过了%1个字符, 超出的部分已被截去。").arg(size);
}

void LimitInput(QWidget *editor, int size)
{
    QLineEdit *line = qobject_cast<QLineEdit *>(editor);
    // A drop-down that is not editable has no line edit; line is then null and the function leaves
    // without doing anything.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        line = combo->lineEdit();
    if (!line)
        return;
    // 32767 is the line edit's own default, so a size of 0 puts back the normal limit.
    line->setMaxLength(size > 0 ? size : 32767);
    // Call this once per editor: each further call with a size adds another connection, and the
    // earlier ones keep their old size in the note.
    if (size <= 0)
        return;
    // A paste, or a key, that the limit cut short: the operator learns that the text is
    // not all there, without a box to answer.
    QObject::connect(line, &QLineEdit::inputRejected, line, [line, size] {
        // inputRejected also fires when a validator or mask refuses a key. Only a text already at
        // full length points to the limit.
        if (line->text().size() >= size)
            ScreenHost::ShowNote(CutTextNote(size), line);
    });
}

bool TextFits(const QString &column, const QString &text, Database *db)
{
    const int size = TextColumnSize(column, db);
    try {
        // The converted value is thrown away; what counts is whether the conversion throws.
        DaoConvert::toColumn(DaoValue(text), DaoType::Text, size, column);
    } catch (const DaoException &e) {
        // Refused, not silently dropped: the operator learns that nothing was saved.
        CPrompter::instance().messageBox(e.message(), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

} // namespace RecordViews
