/*
 * Reads and writes a record's columns by name, turning whatever type a column holds into text, a
 * number or bytes. The typed getters start from GetFieldValue; the whole-blood model is built from
 * two floats that GetFieldBytes and FloatAt take out of a binary column. Update saves through the
 * base class and then hands the record's id to one process-wide sink. The main database and that
 * sink are unguarded globals, so both are to be set before recordsets are built or other threads
 * run.
 */
#include "model/CHemraRecordset.h"

#include "model/CViscDataTesmar.h"
#include "model/NormalRange.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/NumberText.h"

#include <QLoggingCategory>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcRecords, "hemra.records")

namespace {

Database *g_mainDatabase = nullptr;
std::function<void(int)> g_recordSavedSink;

bool isIntegerType(DaoType type)
{
    return type == DaoType::Boolean || type == DaoType::Byte || type == DaoType::Integer
           || type == DaoType::Long;
}

} // namespace

// The main database is looked up once, here: a later SetMainDatabase does not reach a recordset
// already built.
CHemraRecordset::CHemraRecordset(Database *db) : Recordset(db ? db : g_mainDatabase) {}

void CHemraRecordset::SetMainDatabase(Database *db) { g_mainDatabase = db; }
Database *CHemraRecordset::MainDatabase() { return g_mainDatabase; }
void CHemraRecordset::SetRecordSavedSink(std::function<void(int)> sink) { g_recordSavedSink = std::move(sink); }

QString CHemraRecordset::GetFieldText(const QString &name) const
{
    const DaoValue v = GetFieldValue(name);
    // Only a numeric zero is blanked; a text column holding "0" still shows it.
    if (name == QStringLiteral("年龄") && v.isNumeric() && v.toDouble() == 0.0)
        return QString();
    return VariantToText(v);
}

int CHemraRecordset::GetFieldInt(const QString &name) const
{
    const DaoValue v = GetFieldValue(name);
    if (isIntegerType(v.type()))
        return int(v.toInt64());
    // For example 2.5 becomes 3.0 and gives 3, while -2.7 becomes -2.2 and gives -2.
    if (v.type() == DaoType::Single || v.type() == DaoType::Double)
        return int(std::trunc(v.toDouble() + 0.5));
    if (v.isText())
        return int(std::trunc(NumberText::parsePrefix(v.text().trimmed())));
    return 0;
}

float CHemraRecordset::GetFieldFloat(const QString &name) const
{
    const DaoValue v = GetFieldValue(name);
    if (isIntegerType(v.type()) || v.type() == DaoType::Single || v.type() == DaoType::Double)
        return v.toFloat();
    if (v.isText())
        return float(NumberText::parsePrefix(v.text().trimmed()));
    return 0.0f;
}

bool CHemraRecordset::IsNumericField(const QString &name) const
{
    DaoType type = GetFieldInfo(name).type;
    // The column's declared type decides; when it is unknown, the type of the current row's value
    // stands in, so the answer can then depend on the row.
    if (type == DaoType::Null)
        type = GetFieldValue(name).type();
    return isIntegerType(type) || type == DaoType::Currency || type == DaoType::Single
           || type == DaoType::Double;
}

QByteArray CHemraRecordset::GetFieldBytes(const QString &name) const
{
    return GetFieldValue(name).bytes();
}

void CHemraRecordset::DeleteViscRows()
{
    // The id comes from the current row, so the set must stand on the record whose Visc rows are
    // to go. The record itself stays.
    GetDatabase()->Execute(QStringLiteral("DELETE FROM Visc WHERE TestDataID = ?"),
                           {DaoValue(GetFieldInt(QStringLiteral("TestDataID")))});
}

std::optional<std::array<float, 2>> CHemraRecordset::LoadWholeBloodCoefficients() const
{
    try {
        const QByteArray bytes = GetFieldBytes(QStringLiteral("全血粘度数据"));
        // Two 4-byte floats, c0 at offset 0 and c1 at offset 4. A Null column gives no bytes and
        // so ends here too.
        if (bytes.size() != 8)
            return std::nullopt;
        return std::array<float, 2>{FloatAt(bytes, 0), FloatAt(bytes, 4)};
    } catch (const DaoException &) {
        return std::nullopt;
    }
}

std::unique_ptr<CViscDataTesmar> CHemraRecordset::LoadWholeBloodModel() const
{
    const auto c = LoadWholeBloodCoefficients();
    if (!c)
        return nullptr;
    return std::make_unique<CViscDataTesmar>((*c)[0], (*c)[1]);
}

void CHemraRecordset::Update()
{
    // The base update runs first, so a failed save raises from here and nothing is announced.
    Recordset::Update();
    // After an add-new the row current before is current again and its id is announced (a
    // Visc row's: the same record); with none, nothing is, so that a new record is not
    // uploaded while it is still empty. Items and ShearRate carry no record.
    if (!HasCurrentRecord() || FindField(QStringLiteral("TestDataID")) < 0)
        return;
    try {
        // The id is captured by value because the callback may run after this set has moved on or
        // been destroyed. The sink is looked up only when the callback runs.
        const int id = GetFieldInt(QStringLiteral("TestDataID"));
        // Inside a transaction the plug-ins hear of the record only once it is committed.
        GetDatabase()->AfterCommit([id] {
            if (g_recordSavedSink)
                g_recordSavedSink(id);
        });
    } catch (const DaoException &e) {
        // The row is already saved at this point, so a failure is logged rather than raised;
        // otherwise the caller would take the save for failed.
        qCWarning(lcRecords) << "record not announced:" << e.message();
    }
}

float CHemraRecordset::FloatAt(const QByteArray &bytes, qsizetype offset)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + offset);
    // Built from the low byte up, so the result does not depend on the machine's byte order: 00 00
    // 80 3F gives 0x3F800000, which is 1.0. The caller guarantees four bytes from offset on.
    const quint32 bits = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void CHemraRecordset::AppendFloat(QByteArray &bytes, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The mirror of FloatAt, low byte first; changing one without the other makes stored points
    // unreadable.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((bits >> shift) & 0xFF));
}
