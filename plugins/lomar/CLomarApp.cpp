/*
 * Inserts configured rows into an ODBC source for one test record, and loads, edits and saves the
 * configuration that says which value goes into which column. An upload opens the connection, then
 * the record and its viscosity rows, and publishes both recordsets through m_pRecord and m_pVisc.
 * Each binding of a set then fetches its text from them, and the set turns those texts into one
 * INSERT with bound values. The settings archive holds the protected connection string, the
 * Boolean option, the number of sets and the sets, and reading must follow that order.
 */
#include "plugins/lomar/CLomarApp.h"

#include "model/CViscSet.h"
#include "model/NormalRange.h"
#include "plugins/lomar/CConfigDlg.h"

#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/CClassRegistry.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "platform/ProtectedText.h"
#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"

#include <QFile>

#include <stdexcept>

namespace Lomar {

IMPLEMENT_SERIAL(CBindItem, CObject, CBindItem::kSchema | VERSIONABLE_SCHEMA)
IMPLEMENT_SERIAL(CBindItems, CObject, CBindItems::kSchema | VERSIONABLE_SCHEMA)

namespace {

// Built on first use, which C++ runs once even when threads race for it. It is not deleted, so an
// archive can rely on it until the process ends.
const CClassRegistry &Registry()
{
    static CClassRegistry *registry = [] {
        auto *r = new CClassRegistry;
        RegisterClasses(*r);
        return r;
    }();
    return *registry;
}

} // namespace

void RegisterClasses(CClassRegistry &registry)
{
    registry.add(RUNTIME_CLASS(CBindItem));
    registry.add(RUNTIME_CLASS(CBindItems));
}

// With the quote " the name a"b becomes "a""b", so a quote inside a name cannot end it early.
QString QuoteName(const QString &name, const QString &quote)
{
    if (quote.isEmpty())
        return name;
    QString inner = name;
    inner.replace(quote, quote + quote);
    return quote + inner + quote;
}

std::optional<QString> SourceQuote(const QString &connect, QString *error)
{
    try {
        // Refused here, before Open is tried, so an empty string gives this plain message instead
        // of a driver's.
        if (Odbc::CConnection::StripOdbcPrefix(connect).trimmed().isEmpty())
            throw PlugIn::PlugInError(QStringLiteral("连接字符串为空."));
        Odbc::CConnection connection;
        connection.Open(connect);
        return IdentifierQuote(connection.Handle());
    } catch (...) {
        // Every exception ends as text plus nullopt, so callers need no handler. A blank quote is
        // a valid answer and differs from nullopt: the source was reached but has no quote
        // character.
        if (error)
            *error = PlugIn::ExceptionMessage(std::current_exception());
        return std::nullopt;
    }
}

std::unique_ptr<CBindItem> CBindItem::Clone() const
{
    // The fetched text belongs to one upload, so a copy keeps the binding's definition but not its
    // value.
    auto copy = std::make_unique<CBindItem>(*this);
    copy->m_strValue.clear();
    return copy;
}

// Leaves m_strValue empty whenever there is nothing to fetch, which BuildInsert turns into NULL.
// Clearing first keeps the previous record's text from being inserted for this one.
void CBindItem::FetchValue(const CLomarApp &app)
{
    m_strValue.clear();
    try {
        if (m_nKind == kShearRate || m_nKind == kViscosity) {
            // The set is shared: an earlier binding may have left it past its end.
            CViscSet *visc = app.m_pVisc;
            // Standing at both ends at once is how a DAO recordset shows that it has no rows.
            if (!visc || (visc->IsBOF() && visc->IsEOF()))
                return;
            visc->MoveFirst();
            // The index counts from 0 in the order UploadBindings sorted the set, lowest shear
            // rate first: 2 means the third lowest. With three rows, index 3 runs to the end and
            // yields no value. A negative index skips the loop and would pick the first row, hence
            // the separate test after it.
            for (int i = 0; i < m_nIndex && !visc->IsEOF(); ++i)
                visc->MoveNext();
            if (m_nIndex < 0 || visc->IsEOF())
                return;
            // A shear rate of 200 becomes "200", while a viscosity of 4.5 becomes "4.50".
            m_strValue = m_nKind == kShearRate ? NumberText::format("%g", double(visc->m_ShearRate))
                                               : NumberText::format("%.2f", double(visc->m_Visc));
            return;
        }
        PlugIn::CHemraRecordset *record = app.m_pRecord;
        if (!record || record->IsEOF())
            return;
        m_strValue = app.TextOf(record->GetFieldValue(m_strLocalField));
    } catch (const DaoException &) {
        // A missing column or row inserts NULL.
        m_strValue.clear();
    }
}

void CBindItem::Serialize(CArchive &ar)
{
    // Values are read back by position, so both branches must list the same fields in the same
    // order.
    if (ar.IsStoring())
        ar << m_strRemoteField << m_strLocalField << m_nKind << m_nIndex;
    else
        ar >> m_strRemoteField >> m_strLocalField >> m_nKind >> m_nIndex;
}

// The items are held by unique_ptr, so the list has to be copied one by one; the copy can then be
// edited without touching the original.
std::unique_ptr<CBindItems> CBindItems::Clone() const
{
    auto copy = std::make_unique<CBindItems>();
    for (const auto &item : m_items)
        copy->m_items.push_back(item->Clone());
    copy->m_strTableName = m_strTableName;
    return copy;
}

void CBindItems::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar.WriteObjectList(m_items);
        ar << m_strTableName;
        return;
    }
    // The list is read in full before the old items are dropped, so a failure while reading it
    // leaves them in place. Null entries are left out because the other methods dereference each
    // item without a test.
    std::vector<std::unique_ptr<CBindItem>> items = ar.ReadObjectList<CBindItem>();
    m_items.clear();
    for (auto &item : items)
        if (item)
            m_items.push_back(std::move(item));
    ar >> m_strTableName;
}

QString CBindItems::BuildInsert(const QString &quote, QVariantList &values) const
{
    QStringList columns, marks;
    values.clear();
    // Column, mark and value are appended together, so the nth '?' belongs to the nth column.
    // Bindings for A and B in table T, with the quote ", give INSERT INTO "T" ("A", "B") VALUES
    // (?, ?).
    for (const auto &item : m_items) {
        columns << QuoteName(item->m_strRemoteField, quote);
        marks << QStringLiteral("?");
        values << (item->m_strValue.isEmpty() ? QVariant() : QVariant(item->m_strValue));
    }
    // Passing all three texts to one arg() call fills the places in a single pass, so a %2 inside
    // a table name is not taken for a place marker.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QuoteTableName(m_strTableName, quote), columns.join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")));
}

QString CLomarApp::TextOf(const DaoValue &value) const
{
    // The option changes Boolean fields alone: true becomes "1" and false "0". Other types take
    // the ordinary conversion whatever the option says.
    if (value.type() == DaoType::Boolean && m_bSexAsNumber)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return VariantToText(value);
}

void CLomarApp::InitInstance()
{
    m_bSexAsNumber = 0;
    m_strSettingsPath = SystemFolder() + QStringLiteral("Lomar.config");
    QFile file(m_strSettingsPath);
    // The result is ignored, so startup goes on without binding sets when the file is absent or
    // cannot be read.
    if (file.open(QIODevice::ReadOnly))
        ReadSettings(file.readAll());
}

bool CLomarApp::ReadSettings(const QByteArray &bytes)
{
    m_sets.clear();
    try {
        CArchive ar(bytes, &Registry());
        QString connect, error;
        qint32 option = 0, count = 0;
        ar >> connect;
        // Kept as read when the key is gone: the connection then fails with its message.
        QString plain;
        m_strConnect = UnprotectConnectString(connect, plain, error) ? plain : connect;
        ar >> option;
        m_bSexAsNumber = option;
        ar >> count;
        // The count is stored signed. A negative one is treated as a damaged file and handled by
        // the catch below; 0 is a valid configuration without sets.
        if (count < 0)
            throw std::range_error("bad count");
        // Sets are gathered aside and moved into m_sets after the last one is read, so a damaged
        // archive never leaves part of the list. Null objects are dropped, as UploadBindings
        // dereferences each set.
        std::vector<std::unique_ptr<CBindItems>> sets;
        for (qint32 i = 0; i < count; ++i)
            sets.push_back(ar.ReadNewObject<CBindItems>());
        for (auto &set : sets)
            if (set)
                m_sets.push_back(std::move(set));
        return true;
    } catch (...) {
        // Only the sets are emptied here: a connection string or option read before the failure
        // stays in effect.
        m_sets.clear();
        return false;
    }
}

QByteArray CLomarApp::SettingsBytes() const
{
    QString stored, error;
    // Without protection there is no output at all: the exception leaves before any byte is
    // produced, so the plain string does not reach the file.
    if (!ProtectConnectString(m_strConnect, stored, error))
        throw PlugIn::PlugInError(error);
    QByteArray bytes;
    CArchive ar(&bytes, &Registry());
    ar << stored << qint32(m_bSexAsNumber) << qint32(m_sets.size());
    for (const auto &set : m_sets)
        ar.WriteObject(set.get());
    // The archive is still alive at the return, so its output is pushed into bytes here instead of
    // being left to its destructor.
    ar.Flush();
    return bytes;
}

void CLomarApp::SaveSettings() const
{
    PlugIn::SaveSettingsFile(m_strSettingsPath, [this] { return SettingsBytes(); });
}

void CLomarApp::DoConfig(HWND parent)
{
    CConfigDlg dialog(*this, WidgetOf(parent));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_strConnect = dialog.ConnectString();
    m_sets = dialog.TakeSets();
    m_bSexAsNumber = dialog.SexAsNumber() ? 1 : 0;
    SaveSettings();
}

int CLomarApp::UploadBindings(int testDataId)
{
    // m_pRecord and m_pVisc will point at locals of this call. The destructor resets them on every
    // way out, exceptions included, so FetchValue cannot follow them afterwards.
    struct Publication
    {
        CLomarApp &app;
        ~Publication() { app.m_pRecord = nullptr; app.m_pVisc = nullptr; }
    } publication{*this};

    Odbc::CConnection connection;
    if (!m_strConnect.isEmpty()) {
        connection.Open(m_strConnect);
    } else {
        // Giving up the choice of a source returns 0 before the database is opened.
        if (!connection.OpenChosen(ActiveWindow()))
            return 0;
        // Kept in memory so that later uploads skip the choice. It is not written to the settings
        // file here.
        m_strConnect = Odbc::CConnection::StripOdbcPrefix(connection.ConnectString());
    }
    std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
    PlugIn::CHemraRecordset record(db.get());
    record.OpenRecord(testDataId);
    CViscSet visc(db.get());
    visc.SetFilter(QStringLiteral("TestDataID = ?"), {DaoValue(testDataId)});
    // This ascending order gives m_nIndex its meaning; another sort would send different rows to
    // the configured columns.
    visc.SetSort(QStringLiteral("ShearRate"));
    visc.Open();
    m_pRecord = &record;
    m_pVisc = &visc;

    const QString quote = IdentifierQuote(connection.Handle());
    for (const auto &set : m_sets) {
        // The set's values are all fetched before its statement is built, since BuildInsert only
        // reads what the items hold. An exception ends the loop, and the sets after it are not
        // tried.
        for (const auto &item : set->m_items)
            item->FetchValue(*this);
        QVariantList values;
        const QString sql = set->BuildInsert(quote, values);
        connection.Execute(sql, values);
    }
    return 1;
}

} // namespace Lomar
