/*
 * Builds a comparable text from two queries: the TestData row gives name=value parts in column
 * order, then its key leads to the Visc rows, which are sorted before they are added.
 */
#include "support/RecordDump.h"

#include "model/CHemraRecordset.h"
#include "model/CViscSet.h"
#include "platform/Database.h"

#include <QStringList>
#include <map>

namespace RecordDump {

namespace {

// Quotes keep the text 'null' apart from a missing value. Whatever is left at the end is written
// as a number with 17 digits, enough to tell any two doubles apart.
QString ValueText(const DaoValue &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    if (v.isBinary())
        return QStringLiteral("x") + QString::fromLatin1(v.bytes().toHex());
    if (v.isText())
        return QStringLiteral("'") + v.text() + QStringLiteral("'");
    if (v.type() == DaoType::Date)
        return v.dateTime().toString(Qt::ISODateWithMs);
    return QString::number(v.toDouble(), 'g', 17);
}

} // namespace

QString Of(Database &db, int serial)
{
    CHemraRecordset record(&db);
    record.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT * FROM TestData WHERE [序号] = ?"),
                {DaoValue(serial)});
    if (record.IsEOF())
        return QStringLiteral("none");
    QStringList parts;
    for (int i = 0; i < record.GetFieldCount(); ++i) {
        const QString name = record.GetFieldInfo(i).name;
        if (name == QLatin1String("TestDataID") || name == QStringLiteral("序号") || name == QStringLiteral("日期")
            || name == QStringLiteral("时间"))
            continue;
        parts << name + QLatin1Char('=') + ValueText(record.GetFieldValue(i));
    }
    // Only the first row is written out, so a number stored twice shows up through this count.
    if (record.GetRecordCount() != 1)
        parts << QStringLiteral("records=%1").arg(record.GetRecordCount());

    CViscSet visc(&db);
    visc.OpenForTest(record.GetFieldInt(QStringLiteral("TestDataID")));
    // Sorting makes the order of storage irrelevant, and a multimap keeps repeated shear rates
    // visible. Nine digits identify a float exactly.
    std::multimap<float, float> rows;
    for (; !visc.IsEOF(); visc.MoveNext())
        rows.emplace(visc.m_ShearRate, visc.m_Visc);
    for (const auto &[rate, value] : rows)
        parts << QStringLiteral("Visc %1=%2").arg(double(rate), 0, 'g', 9).arg(double(value), 0, 'g', 9);
    return parts.join(QLatin1Char(';'));
}

} // namespace RecordDump
