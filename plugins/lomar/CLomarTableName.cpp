#include "plugins/lomar/CLomarApp.h"

namespace Lomar {

namespace {

// One name written between open and close, a doubled close standing for itself, from
// start; the position after it, or -1 when it is not closed.
qsizetype EndOfEnclosed(const QString &text, qsizetype start, const QString &open, const QString &close)
{
    qsizetype at = start + open.size();
    while (at < text.size()) {
        const qsizetype found = text.indexOf(close, at);
        if (found < 0)
            return -1;
        if (text.mid(found + close.size(), close.size()) == close) {
            at = found + 2 * close.size();
            continue;
        }
        return found + close.size();
    }
    return -1;
}

bool IsPlainIdentifier(const QString &part)
{
    for (const QChar c : part) {
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    }
    return !part.isEmpty();
}

} // namespace

QStringList TableNameParts(const QString &table, const QString &quote, QString *why)
{
    const auto refuse = [&](const QString &reason) {
        if (why)
            *why = QStringLiteral("远程数据库表名 \"%1\" 无效: %2. 每一段应是一个名称, 可写在 [ ] 或引号中.")
                       .arg(table, reason);
        return QStringList();
    };
    QStringList parts;
    qsizetype at = 0;
    while (true) {
        qsizetype end = -1;
        QString part;
        if (table.mid(at, 1) == QLatin1String("[")) {
            end = EndOfEnclosed(table, at, QStringLiteral("["), QStringLiteral("]"));
            if (end < 0)
                return refuse(QStringLiteral("[ 没有对应的 ]"));
            part = table.mid(at, end - at);
        } else if (!quote.isEmpty() && table.mid(at, quote.size()) == quote) {
            end = EndOfEnclosed(table, at, quote, quote);
            if (end < 0)
                return refuse(QStringLiteral("引号没有结束"));
            part = table.mid(at, end - at);
        } else {
            end = table.indexOf(u'.', at);
            if (end < 0)
                end = table.size();
            // Quoted by us, so it may hold anything; raw when the driver has no quote.
            const QString plain = table.mid(at, end - at);
            if (plain.isEmpty() || (quote.isEmpty() && !IsPlainIdentifier(plain)))
                return refuse(QStringLiteral("第 %1 段不是一个名称").arg(parts.size() + 1));
            part = QuoteName(plain, quote);
        }
        parts << part;
        if (end == table.size())
            return parts;
        // Nothing may follow an enclosed name but the next part.
        if (table.at(end) != u'.')
            return refuse(QStringLiteral("%1 之后还有文字").arg(part));
        at = end + 1;
        if (at == table.size())
            return refuse(QStringLiteral("以 . 结尾"));
    }
}

QString QuoteTableName(const QString &table, const QString &quote)
{
    QString why;
    const QStringList parts = TableNameParts(table, quote, &why);
    if (parts.isEmpty())
        throw PlugIn::PlugInError(why);
    return parts.join(u'.');
}

} // namespace Lomar
