#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// The one database error: SQLite's own message (or the layer's, for a conversion or a
// missing column) for the log, and what the operator is told, in the operator's words.
class DaoException : public std::runtime_error
{
public:
    // Why the layer itself refused a value of one field, or found no such table.
    enum class Refusal { None, Type, Range, Length, MissingField, MissingTable };

    explicit DaoException(const QString &message, int sqliteCode = 0);
    // The layer refused a value of the field (size: the characters a text column holds), or
    // found no table of that name.
    DaoException(const QString &message, Refusal refusal, const QString &name, int size = 0);
    // An error whose message is already the operator's text.
    static DaoException forOperator(const QString &text);

    // The technical message, for the log.
    QString message() const { return m_message; }
    // SQLite's result code, or 0 when the layer itself refused the operation.
    int code() const { return m_code; }
    // Why the layer itself refused, or None.
    Refusal refusal() const { return m_refusal; }
    // The fields the failed operation wrote (or the one refused), as the recordset names them.
    const QStringList &fields() const { return m_fields; }
    // The same error naming the fields a failed write was writing, unless it names some.
    DaoException withFields(const QStringList &fields) const;

    // Why, in Chinese: "内容超过50个字符", "磁盘已满", ...
    QString reason() const;
    // What the operator is shown: the fields, when known, and the reason, in Chinese.
    QString operatorText() const;
    // "“a”、“b”": field names as the operator's texts quote them.
    static QString quotedNames(const QStringList &names);

private:
    QString m_message;
    int m_code = 0;
    Refusal m_refusal = Refusal::None;
    QStringList m_fields;
    QString m_table;
    int m_size = 0;
    bool m_forOperator = false;
};
