/*
 * Builds database errors and turns them into Chinese text for the operator. The constructors
 * record either an SQLite result code or a refusal by the layer itself, with the field or table it
 * concerns; withFields can name the fields later, on a copy. reason picks its text in a fixed
 * order: a ready operator message, then the refusal, then the result code. operatorText puts the
 * quoted field names in front when there are any.
 */
#include "platform/DaoException.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace {

QString MissingTableText(const QString &table)
{
    return QStringLiteral("数据库中没有表 %1").arg(table);
}

} // namespace

DaoException::DaoException(const QString &message, int sqliteCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(sqliteCode)
{
}

DaoException::DaoException(const QString &message, Refusal refusal, const QString &name, int size)
    : DaoException(message)
{
    m_refusal = refusal;
    // A table name stays out of m_fields, or operatorText would show it as if it were a column.
    if (refusal == Refusal::MissingTable)
        m_table = name;
    else
        m_fields = QStringList{name};
    m_size = size;
}

DaoException DaoException::forOperator(const QString &text)
{
    DaoException e(text);
    e.m_forOperator = true;
    return e;
}

DaoException DaoException::withFields(const QStringList &fields) const
{
    DaoException e(*this);
    if (e.m_fields.isEmpty())
        e.m_fields = fields;
    return e;
}

QString DaoException::reason() const
{
    if (m_forOperator)
        return m_message;
    switch (m_refusal) {
    case Refusal::Type:
        return QStringLiteral("数值的类型与这一栏不符");
    case Refusal::Range:
        return QStringLiteral("数值超出这一栏的范围");
    case Refusal::Length:
        return QStringLiteral("内容超过%1个字符").arg(m_size);
    case Refusal::MissingField:
        return QStringLiteral("数据库中没有这一栏");
    case Refusal::MissingTable:
        return MissingTableText(m_table);
    case Refusal::None:
        break;
    }
    // Extended result codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778, or
    // 0x30A, and its low byte 10 is SQLITE_IOERR.
    switch (m_code & 0xff) {
    case SQLITE_OK:     // an outside database's driver: its diagnostic may name what is missing
    case SQLITE_ERROR: {
        // What the statement named that the file lacks (a damaged or foreign database).
        static const QRegularExpression missing(QStringLiteral(R"(no such (table|column): ([^\s,]+))"));
        // The name runs up to a space or comma: "no such column: Price" captures "column" and
        // "Price".
        const QRegularExpressionMatch m = missing.match(m_message);
        if (m.hasMatch() && m.captured(1) == QLatin1String("table"))
            return MissingTableText(m.captured(2));
        if (m.hasMatch())
            return QStringLiteral("数据库中没有“%1”这一栏").arg(m.captured(2));
        return QStringLiteral("数据库出错");
    }
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件出错");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其它程序使用");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件是只读的");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据库拒绝了这次写入");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据太大");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问数据库的权限");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT:
        return QStringLiteral("数据库操作被中止");
    default:
        return QStringLiteral("数据库出错");
    }
}

QString DaoException::operatorText() const
{
    if (m_forOperator)
        return m_message;
    if (m_fields.isEmpty())
        return QStringLiteral("数据库操作失败: %1.").arg(reason());
    // Fields a and b on a full disk give "“a”、“b”: 磁盘已满.". The two-argument arg() fills both
    // markers in one pass, so a "%2" inside a field name stays as it is.
    return QStringLiteral("%1: %2.").arg(quotedNames(m_fields), reason());
}

QString DaoException::quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QStringLiteral("“%1”").arg(name);
    return quoted.join(QStringLiteral("、"));
}
