/*
 * Builds the condition in one pass over the criteria: a usable one hands its term and values
 * together to Terms, which joins the terms with AND. Ticked text criteria left empty are skipped.
 * A bad serial number or an unknown field ends the build with an error and an empty condition. An
 * empty condition also results when nothing is enabled, so the error has to be looked at first.
 */
#include "screens/QueryWhere.h"

#include "platform/Database.h"

namespace {

class Terms
{
public:
    // The values have to come in the order of the term's own placeholders, since they are matched
    // by position.
    void add(const QString &term, const QList<DaoValue> &values)
    {
        if (!m_where.isEmpty())
            m_where += QStringLiteral(" AND ");
        m_where += term;
        m_values += values;
    }
    QueryWhere result() const { return {m_where, m_values, {}}; }

private:
    QString m_where;
    QList<DaoValue> m_values;
};

QueryWhere Failed(const QString &error)
{
    QueryWhere where;
    where.error = error;
    return where;
}

} // namespace

QDate MonthsBack(QDate today, int months)
{
    int year = today.year() - months / 12;
    int month = today.month() - months % 12;
    // The remainder is at most 11, so one year's correction is enough: January 2024 less 2 months
    // gives -1, then November 2023.
    if (month <= 0) {
        month += 12;
        --year;
    }
    // One month back from 31 March 2024 is 1 February plus 30 days, which is 2 March.
    return QDate(year, month, 1).addDays(today.day() - 1);
}

// For example, A*1_2 becomes A%1\_2: the star matches a run of characters, the underscore only
// itself.
QString LikePattern(const QString &typed)
{
    QString pattern;
    pattern.reserve(typed.size() + 2);
    for (const QChar c : typed) {
        if (c == u'*')
            pattern += u'%';
        else if (c == u'?')
            pattern += u'_';
        else if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\', pattern += c;
        else
            pattern += c;
    }
    return pattern;
}

QueryWhere BuildQueryWhere(const QueryCriteria &c, QDate today, const QStringList &columns)
{
    Terms terms;
    if (c.byDate) {
        switch (c.dateMode) {
        case QueryCriteria::Months:
            terms.add(QStringLiteral("([日期] >= ?)"), {DaoValue(MonthsBack(today, c.months))});
            break;
        case QueryCriteria::Days:
            // There is no upper limit, and the first day counts: 7 days back from the 10th starts
            // on the 3rd.
            terms.add(QStringLiteral("([日期] >= ?)"), {DaoValue(today.addDays(-c.days))});
            break;
        case QueryCriteria::Between:
            terms.add(QStringLiteral("([日期] BETWEEN ? AND ?)"), {DaoValue(c.from), DaoValue(c.to)});
            break;
        default:
            terms.add(QStringLiteral("([日期] = ?)"), {DaoValue(today)});
            break;
        }
    }
    if (c.bySerial && !c.serial.isEmpty()) {
        // Blanks around the number are allowed, but text that is not an integer stops the whole
        // search.
        bool ok = false;
        const int serial = c.serial.trimmed().toInt(&ok);
        if (!ok)
            return Failed(QStringLiteral("请输入一个整数."));
        terms.add(QStringLiteral("([序号] = ?)"), {DaoValue(serial)});
    }
    const QString like = QStringLiteral("([%1] LIKE ? ESCAPE '\\')");
    if (c.byCase && !c.caseNumber.isEmpty())
        terms.add(like.arg(QStringLiteral("病历号")), {DaoValue(u'%' + LikePattern(c.caseNumber) + u'%')});
    if (c.byName && !c.name.isEmpty())
        terms.add(like.arg(QStringLiteral("姓名")), {DaoValue(u'%' + LikePattern(c.name) + u'%')});
    if (c.bySex)
        terms.add(QStringLiteral("([性别] = ?)"), {DaoValue(c.sex == 1)});
    if (c.byAge) {
        switch (c.ageMode) {
        case QueryCriteria::Less:
            terms.add(QStringLiteral("([年龄] < ?)"), {DaoValue(c.ageLess)});
            break;
        case QueryCriteria::Greater:
            terms.add(QStringLiteral("([年龄] > ?)"), {DaoValue(c.ageGreater)});
            break;
        default:
            // Both ends are included, unlike the strict comparisons above; a lower end above the
            // upper one matches nothing.
            terms.add(QStringLiteral("([年龄] BETWEEN ? AND ?)"), {DaoValue(c.ageFrom), DaoValue(c.ageTo)});
            break;
        }
    }
    for (const auto &[field, value] : c.extra) {
        if (field.isEmpty())
            continue;
        // Only a column of TestData, under its own spelling, enters the text.
        const auto it = std::find_if(columns.cbegin(), columns.cend(),
                                     [&field = field](const QString &column) { return column.compare(field, Qt::CaseInsensitive) == 0; });
        if (it == columns.cend())
            return Failed(QStringLiteral("TestData 中没有字段 \"%1\".").arg(field));
        const QString name = Database::QuoteIdentifier(*it);
        // An empty value finds both empty text and Null, which an equals sign alone would miss.
        // The name is inserted twice, but there is one placeholder and so one value.
        if (value.isEmpty())
            terms.add(QStringLiteral("(%1 = ? OR %1 IS NULL)").arg(name), {DaoValue(QString())});
        else
            terms.add(QStringLiteral("(%1 = ?)").arg(name), {DaoValue(value)});
    }
    return terms.result();
}
