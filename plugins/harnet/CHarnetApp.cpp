/*
 * Exchanges patient details and blood test results between the workstation's database and an ODBC
 * database, one record per call. Both directions look up a row in tijian by the record's date and
 * its barcode read as a number. Download copies that row's patient details into the record; upload
 * takes only the card number from it, then updates or inserts the matching row in xieliubian. The
 * connect string is shared by all calls and comes from the settings file, the configuration or,
 * when empty, the chooser. InitInstance must run before DoConfig, because it sets the path
 * DoConfig saves to.
 */
#include "plugins/harnet/CHarnetApp.h"

#include "model/NormalRange.h"
#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/ProtectedText.h"
#include "platform/SaveFileWhole.h"
#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"

#include <QFile>
#include <QStringList>

namespace Harnet {

namespace {

const QString kSignature = QStringLiteral("Harnet.config");

// Strips trailing white space only; leading spaces stay, unlike with trimmed().
QString TrimRight(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// The leading whole number of text, as "%d" reads it; false when it has none.
bool LeadingNumber(const QString &text, int &number)
{
    const QString t = text.trimmed();
    // The scan stops at the first character that is no digit, so "85abc" gives 85. Empty text or a
    // lone sign leaves nothing for toInt to convert, and the result is false.
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    bool ok = false;
    number = t.left(end).toInt(&ok);
    return ok;
}

// The barcode as an examination number: the whole text must be one.
int ExaminationNumber(const QString &barcode)
{
    // Empty text fails here too, which is why Upload tests for an empty barcode before it calls
    // this.
    bool ok = false;
    const int number = barcode.trimmed().toInt(&ok);
    if (!ok)
        throw PlugIn::PlugInError(QStringLiteral("条码 %1 不是体检号.").arg(barcode));
    return number;
}

// A field that holds no date gives a null QDate, whose toString() is empty, so the lookups then
// run with an empty date text.
QDate RecordDate(const PlugIn::CHemraRecordset &record)
{
    const DaoValue value = record.GetFieldValue(QStringLiteral("日期"));
    return value.type() == DaoType::Date ? value.dateTime().date() : QDate();
}

// Each pair is a column of xieliubian and the record field that fills it. Upload builds both its
// UPDATE and its INSERT from this table, so a new pair reaches both.
const char *const kItemColumns[][2] = {
    {"xjnd", "血浆粘度"},           {"yj", "压积"},
    {"qxdqhynd", "全血低切还原粘度"}, {"qxgqhynd", "全血高切还原粘度"},
    {"qxdqxdzs", "全血低切相对指数"}, {"qxgqxdzs", "全血高切相对指数"},
    {"hxbbxzsTK", "红细胞变形指数TK"}, {"hxbjjzs", "红细胞聚集指数"},
    {"hxbgxzs", "红细胞刚性指数"},
};

} // namespace

// Reads the text before the first '-' as a two-digit year and takes it as 20yy unless that lies in
// the future. In 2024, "85-03-12" becomes 2085, then 1985, and gives 39; "24-01-05" gives 0,
// raised to 1. Month and day play no part.
int AgeFromBirth(const QString &birth, int currentYear)
{
    int twoDigit = 0;
    if (!LeadingNumber(birth.section(QLatin1Char('-'), 0, 0), twoDigit))
        return -1;
    int year = twoDigit + 2000;
    if (year > currentYear)
        year -= 100;
    return qMax(1, currentYear - year);
}

void CHarnetApp::InitInstance()
{
    m_strSettingsPath = BesideModule(QStringLiteral(".Config"));
    QFile file(m_strSettingsPath);
    if (file.open(QIODevice::ReadOnly) && !ReadSettings(file.readAll()))
        m_strConnect.clear();
}

// Assigns the connect string only after every read has succeeded, so a truncated file cannot leave
// half a value. A different signature counts as success and changes nothing; false means the bytes
// could not be read, and InitInstance then clears the string.
bool CHarnetApp::ReadSettings(const QByteArray &bytes)
{
    try {
        CArchive ar(bytes);
        QString signature;
        qint32 version = 0;
        // The version is read to step past it; no branch depends on it. The order of reads has to
        // match the writes in SettingsBytes.
        ar >> signature >> version;
        if (signature != kSignature)
            return true;
        QString connect;
        ar >> connect;
        // Kept protected in memory; the connection unprotects it.
        m_strConnect = connect;
        return true;
    } catch (const CArchiveException &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Raises PlugInError when the connect string cannot be protected, so no settings bytes are
// produced from it in that case.
QByteArray CHarnetApp::SettingsBytes() const
{
    QString stored, error;
    if (!ProtectConnectString(m_strConnect, stored, error))
        throw PlugIn::PlugInError(error);
    QByteArray bytes;
    CArchive ar(&bytes);
    ar << kSignature << qint32(2) << stored;
    // The archive is still alive when bytes is returned, so its content has to be flushed first.
    ar.Flush();
    return bytes;
}

bool CHarnetApp::Connect(Odbc::CConnection &connection)
{
    if (!m_strConnect.isEmpty()) {
        connection.Open(m_strConnect);
        return true;
    }
    if (!connection.OpenChosen(ActiveWindow()))
        return false;
    // Kept for later calls in this session, so the chooser appears once; only DoConfig writes the
    // string to the settings file.
    m_strConnect = Odbc::CConnection::StripOdbcPrefix(connection.ConnectString());
    return true;
}

void CHarnetApp::DoConfig(HWND parent)
{
    try {
        Odbc::CConnection connection;
        if (!connection.OpenChosen(WidgetOf(parent)))
            return;
        // The new string is in force from here on, before the file is written.
        m_strConnect = Odbc::CConnection::StripOdbcPrefix(connection.ConnectString());
        connection.Close();
        SaveFileWhole(m_strSettingsPath, SettingsBytes());
    } catch (const DaoException &e) {
        PlugIn::ShowDatabaseError(e);
    } catch (...) {
    }
}

int CHarnetApp::Download(int testDataId, int showErrors)
{
    // A call that arrives while another download is running, for example from a message handled
    // while the chooser is open, returns 0 at once.
    if (m_bDownloading)
        return 0;
    m_bDownloading = true;
    // The destructor clears the flag on every way out, exceptions included; without it one failed
    // download would block all later ones.
    struct Running
    {
        bool &flag;
        ~Running() { flag = false; }
    } running{m_bDownloading};

    // Returns 1 only when a tijian row was found and the record updated; a missing record, a
    // cancelled connection and an unknown examination number all give 0.
    return PlugIn::Guarded(showErrors, 0, [&] {
        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadWrite);
        PlugIn::CHemraRecordset record(db.get());
        record.OpenRecord(testDataId);
        if (record.IsEOF())
            return 0;
        const QDate date = RecordDate(record);
        const QString barcode = TrimRight(record.GetFieldText(QStringLiteral("条码")));
        const int number = ExaminationNumber(barcode);

        Odbc::CConnection connection;
        if (!Connect(connection))
            return 0;
        Odbc::CStatement select(connection,
                                QStringLiteral("SELECT * FROM tijian WHERE jcrq = ? AND xsh = ?"));
        // tijian is searched with the date as text with a four-digit year and slashes, such as
        // 2024/03/05. The number is bound as an integer.
        select.Execute({date.toString(QStringLiteral("yyyy/MM/dd")), number});
        if (!select.Fetch())
            return 0;

        record.Edit();
        try {
            record.SetOutsideText(QStringLiteral("卡号"), select.Text(QStringLiteral("kh")));
        } catch (const DaoException &) {
            // A TestData without 卡号 still takes the rest.
        }
        record.SetOutsideText(QStringLiteral("姓名"), TrimRight(select.Text(QStringLiteral("xm"))));
        // Text without 男, empty text included, is stored as "False".
        const bool male = select.Text(QStringLiteral("xb")).contains(QStringLiteral("男"));
        record.SetFieldValue(QStringLiteral("性别"),
                             DaoValue(male ? QStringLiteral("True") : QStringLiteral("False")));
        const QString birth = select.Text(QStringLiteral("csrq")).trimmed();
        if (!birth.isEmpty()) {
            const int age = AgeFromBirth(birth, m_today().year());
            // An unreadable birth date gives -1, and the age already in the record is then left
            // alone.
            if (age > 0)
                record.SetFieldValue(QStringLiteral("年龄"), DaoValue(QString::number(age)));
        }
        record.Update();
        record.TellNotStored(showErrors);
        return 1;
    });
}

// A record with nothing to send (no such record, no barcode, no results) counts as done and
// returns 1. A cancelled connection returns 0, and an examination number unknown to tijian raises
// an error.
int CHarnetApp::Upload(int testDataId, int showErrors)
{
    return PlugIn::Guarded(showErrors, 0, [&] {
        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
        PlugIn::CHemraRecordset record(db.get());
        record.OpenRecord(testDataId);
        if (record.IsEOF())
            return 1;
        const QString barcode = TrimRight(record.GetFieldText(QStringLiteral("条码")));
        if (barcode.isEmpty())
            return 1;
        const QDate date = RecordDate(record);
        const int number = ExaminationNumber(barcode);
        PlugIn::CViscSet visc(db.get());
        visc.OpenForTest(testDataId);

        Odbc::CConnection connection;
        if (!Connect(connection))
            return 0;
        QString card;
        {
            Odbc::CStatement select(connection,
                                    QStringLiteral("SELECT kh FROM tijian WHERE jcrq = ? AND xsh = ?"));
            select.Execute({date.toString(QStringLiteral("yyyy/MM/dd")), number});
            if (!select.Fetch())
                throw PlugIn::PlugInError(
                    QStringLiteral("体检中心数据库中没有体检号 %1 的记录.").arg(barcode));
            card = TrimRight(select.Text(QStringLiteral("kh")));
        }
        // xieliubian is keyed by a short date, 24-03-05 where tijian has 2024/03/05. The same text
        // serves the search, the UPDATE and the INSERT.
        const QString shortDate = date.toString(QStringLiteral("yy-MM-dd"));
        bool exists = false;
        {
            Odbc::CStatement select(connection,
                                    QStringLiteral("SELECT kh FROM xieliubian WHERE kh = ? AND jcrq = ?"));
            select.Execute({card, shortDate});
            exists = select.Fetch();
        }

        // columns and values grow in step, because the statements bind by position. With four
        // viscosity rows there are 4 + 9 + 1 = 14 columns; with none there are 10.
        QStringList columns;
        QVariantList values;
        int missing = 0;
        static const char *const kVisc[] = {"qxnd1", "qxnd5", "qxnd30", "qxnd200"};
        // Rows are matched to columns by position in the set, so the order OpenForTest delivers
        // decides which shear rate lands in which column. Fewer than four rows simply leave out
        // the later columns.
        for (int i = 0; i < 4 && !visc.IsEOF(); ++i, visc.MoveNext()) {
            const float v = visc.GetFieldFloat(QStringLiteral("Visc"));
            columns.append(QLatin1String(kVisc[i]));
            if (v > 0) {
                values.append(QString::asprintf("%.2f", double(v)));
            } else {
                values.append(QString());
                ++missing;
            }
        }
        for (const auto &item : kItemColumns) {
            const QString name = QString::fromUtf8(item[1]);
            const DaoValue value = record.GetFieldValue(name);
            columns.append(QLatin1String(item[0]));
            values.append(VariantToText(value));
            // Item columns are single precision; a column stored wider counts its zero too.
            if (value.isNull() || (value.isNumeric() && value.toFloat() == 0.0f))
                ++missing;
        }
        const QString analysis = record.BuildAnalysisText();
        columns.append(QStringLiteral("jgfx"));
        values.append(analysis);
        // Composed from empty phrases it holds only line breaks: no analysis either.
        if (analysis.trimmed().isEmpty())
            ++missing;

        // Nothing is written when every column counted as missing. If at least one has a value,
        // all columns are sent, the missing ones too.
        if (missing >= columns.size())
            return 1;
        if (exists) {
            QStringList sets;
            for (const QString &column : columns)
                sets.append(column + QStringLiteral(" = ?"));
            // The key values go last, matching the two placeholders of the WHERE clause after the
            // SET list.
            values << card << shortDate;
            connection.Execute(QStringLiteral("UPDATE xieliubian SET %1 WHERE kh = ? AND jcrq = ?")
                                   .arg(sets.join(QStringLiteral(", "))),
                               values);
        } else {
            // Prepending the date and then the card puts the card first, as in the column list
            // (kh, jcrq, ...). For 14 columns the statement has 16 placeholders.
            values.prepend(shortDate);
            values.prepend(card);
            connection.Execute(QStringLiteral("INSERT INTO xieliubian (kh, jcrq, %1) VALUES (?, ?%2)")
                                   .arg(columns.join(QStringLiteral(", ")),
                                        QStringLiteral(", ?").repeated(columns.size())),
                               values);
        }
        return 1;
    });
}

} // namespace Harnet
