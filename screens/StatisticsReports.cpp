/*
 * Runs the statistics queries over the stored test records and returns either figures or finished
 * HTML. ComputeNormalValues fills a NormalStatistics, and WriteNormalRanges takes the same
 * structure back, because its order of rates decides which text in each list belongs to which
 * rate. The two page builders read their rows through Recordset, escape the texts and return UTF-8
 * bytes, which SaveReportPage can store in the folder that ReportFolder picks. Values travel as
 * bound parameters, so each parameter list must follow the order of the question marks in its SQL.
 * A range text takes part only when Bounds accepts it as an interval.
 */
#include "screens/StatisticsReports.h"

#include "model/DerivedIndices.h"
#include "model/NormalRange.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "platform/SaveFileWhole.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <array>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Names the row of Items for both reading and writing the plasma ranges. The SQL in
// ComputeNormalValues spells the same text again as a TestData column, so the two must stay equal.
const QString kPlasma = QStringLiteral("血浆粘度");

// The low and high bound of a range text that is a pair of bounds.
bool Bounds(const QString &range, float *low, float *high)
{
    // Callers treat any other kind of range as no range: ComputeNormalValues then leaves out its
    // filter, and DiseasePage prints empty cells.
    return ParseNormalRange(range, low, high) == kRangeInterval;
}

QString DateText(QDate date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

// Appends the interval's condition on the TestData column "日期".
void AddInterval(QString &sql, QList<DaoValue> &params, const StaInterval &interval, const QString &lead)
{
    // For all records not even the lead is appended, so the caller's SQL must be complete without
    // this condition.
    if (interval.all)
        return;
    // Two marks and two values are added together, so call this when params already holds a value
    // for every mark in sql. BETWEEN includes both ends.
    sql += lead + QStringLiteral("(TestData.日期 BETWEEN ? AND ?) ");
    params << DaoValue(interval.from) << DaoValue(interval.to);
}

// Stays all zero when the query gives no row; callers judge by count whether the other two figures
// mean anything.
struct Aggregate
{
    float mean = 0;
    float sd = 0;
    int count = 0;
};

// Reads by position: the SELECT must give the mean, the standard deviation and the count in that
// order.
Aggregate RunAggregate(Database &db, const QString &sql, const QList<DaoValue> &params)
{
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, sql, params);
    Aggregate a;
    if (!rs.IsEOF()) {
        a.mean = rs.GetFieldValue(0).toFloat();
        a.sd = rs.GetFieldValue(1).toFloat();
        a.count = int(rs.GetFieldValue(2).toInt64());
    }
    return a;
}

// The range texts are kept as read and parsed at the point of use; their index is the same sex
// index that the loops below use.
struct RateRow
{
    float rate = 0;
    QString range[2];   // female, male
};

// The where text is pasted into the SQL, so it must be a full clause with its keyword, or empty,
// and must not carry outside values. The ascending order matters: the men's pass of
// ComputeNormalValues compares rates index by index.
std::vector<RateRow> ReadRates(Database &db, const QString &where = {})
{
    std::vector<RateRow> rows;
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot,
            QStringLiteral("SELECT ShearRate, FemaleNormal, MaleNormal FROM ShearRate %1 ORDER BY ShearRate").arg(where));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        RateRow row;
        row.rate = rs.GetFieldValue(0).toFloat();
        row.range[0] = rs.GetFieldValue(1).text();
        row.range[1] = rs.GetFieldValue(2).text();
        rows.push_back(row);
    }
    return rows;
}

// "(...)" with the percentages of the three counts, or the empty cells.
QString SexCells(bool men, const std::array<qint64, 3> *counts)
{
    // A null pointer and three zero counts both give a total of 0, which takes the empty cells and
    // avoids dividing by zero.
    const qint64 total = counts ? (*counts)[0] + (*counts)[1] + (*counts)[2] : 0;
    if (total <= 0) {
        return men ? QStringLiteral("<td bgcolor=\"#C0C0C0\">&nbsp;</td><td bgcolor=\"#C0C0C0\">&nbsp;</td>"
                                    "<td bgcolor=\"#C0C0C0\">&nbsp;</td>\n")
                   : QStringLiteral("<td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td>\n");
    }
    QString cells;
    for (qint64 n : *counts) {
        // Each share is rounded on its own: counts 1, 6, 1 print 12.50, 75.00, 12.50, while 1, 1,
        // 1 print 33.33 three times and add up to 99.99.
        const QString value = QString::asprintf("%.2f", 100.0 * double(n) / double(total));
        cells += men ? QStringLiteral("<td align=\"center\" bgcolor=\"#C0C0C0\">%1</td>\n").arg(value)
                     : QStringLiteral("<td align=\"center\">%1</td>\n").arg(value);
    }
    return cells;
}

// Counts below, inside and above the range among values above 0, for a value expression
// over a FROM clause.
std::array<qint64, 3> CountAgainst(Database &db, const QString &value, const QString &from, const QString &where,
                                   QList<DaoValue> params, float low, float high)
{
    // The inner query names the expression v so that the outer one can filter and compare it; v >
    // 0 drops nulls as well as zeros. Both bounds count as inside: with the range 3.5 to 5, a
    // value of 5 lands in the middle count. The texts value, from and where become SQL as they
    // stand, so outside values belong in params.
    const QString sql = QStringLiteral("SELECT SUM(CASE WHEN v < ? THEN 1 ELSE 0 END), "
                                       "SUM(CASE WHEN v BETWEEN ? AND ? THEN 1 ELSE 0 END), "
                                       "SUM(CASE WHEN v > ? THEN 1 ELSE 0 END) "
                                       "FROM (SELECT %1 AS v FROM %2 WHERE %3) WHERE v > 0")
                            .arg(value, from, where);
    // The four marks for the bounds stand before those of the inner WHERE, so low, low, high, high
    // must come ahead of the caller's parameters.
    QList<DaoValue> all{DaoValue(double(low)), DaoValue(double(low)), DaoValue(double(high)), DaoValue(double(high))};
    all += params;
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, sql, all);
    std::array<qint64, 3> counts{0, 0, 0};
    if (!rs.IsEOF()) {
        for (int i = 0; i < 3; ++i)
            counts[size_t(i)] = rs.GetFieldValue(i).toInt64();
    }
    return counts;
}

QString Heading(const StaInterval &interval)
{
    return QStringLiteral("<h2 align=\"center\" >统计区间:")
           + (interval.all ? QStringLiteral("全部记录</h2>\n")
                           : QStringLiteral("%1-%2</h2>\n").arg(DateText(interval.from), DateText(interval.to)));
}

QString PageHead(const QString &title)
{
    // The title is inserted as it is, so pass fixed text, as both page builders do, or escape it
    // first.
    return QStringLiteral("<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n<body>\n").arg(title);
}

QString PageEnd(const QString &timeText)
{
    return QStringLiteral("<p>统计时间:%1</p>\n</body>\n</html>\n").arg(timeText.toHtmlEscaped());
}

} // namespace

// Goes through the women (index 0) and then the men (index 1). The first pass creates the entries
// of out.rates and the second fills their other half. A return with a message can leave out partly
// filled, so its figures count only together with an empty result.
QString ComputeNormalValues(Database &db, const StaInterval &interval, NormalStatistics &out,
                            const std::function<void()> &betweenPasses)
{
    // Clears the figures of an earlier run; the women's pass appends to rates and would otherwise
    // grow the old list.
    out = {};
    QString plasmaRange[2];
    {
        // The block lets this recordset go out of scope before the passes and the callback run.
        Recordset item(&db);
        item.Open(Recordset::dbOpenSnapshot,
                  QStringLiteral("SELECT FemaleNormal, MaleNormal FROM Items WHERE Name = ?"), {DaoValue(kPlasma)});
        if (item.IsEOF())
            return QStringLiteral("测试项目中没有 血浆粘度.");
        plasmaRange[0] = item.GetFieldValue(0).text();
        plasmaRange[1] = item.GetFieldValue(1).text();
    }
    // Shared by the rate and plasma queries; a null diagnosis and an empty one both count as none.
    // The brackets keep the OR from mixing with the ANDs that follow.
    const QString noDiagnosis = QStringLiteral("(TestData.临床诊断 IS NULL OR TestData.临床诊断 = '') ");
    for (int sex = 0; sex < 2; ++sex) {
        // Runs before the men's rates are read, so a change made during the callback is met by the
        // comparison below. It stands outside the try block, so its exceptions go to the caller.
        if (sex == 1 && betweenPasses)
            betweenPasses();
        try {
            // Read afresh in each pass instead of being kept, since the comparison with the
            // women's list would otherwise have nothing to detect.
            const std::vector<RateRow> rates = ReadRates(db);
            for (size_t i = 0; i < rates.size(); ++i) {
                const RateRow &row = rates[i];
                QString sql = QStringLiteral("SELECT AVG(Visc.Visc) AS av, StDev(Visc.Visc) AS sd, COUNT(*) AS cnt "
                                             "FROM TestData, Visc WHERE (TestData.TestDataID = Visc.TestDataID) AND ")
                              + noDiagnosis + QStringLiteral(" AND (Visc.ShearRate = ?) ");
                // From here on SQL and parameters grow in step: rate, then the two dates if there
                // is an interval, then sex, then the two bounds if there is a range.
                QList<DaoValue> params{DaoValue(row.rate)};
                AddInterval(sql, params, interval, QStringLiteral(" AND "));
                sql += QStringLiteral(" AND (TestData.性别 = ?) ");
                params << DaoValue(sex == 1);
                float low = 0, high = 0;
                // Without a usable interval the filter is left out and every value of this rate
                // and sex enters the mean.
                if (Bounds(row.range[sex], &low, &high)) {
                    sql += QStringLiteral(" AND (Visc.Visc BETWEEN ? AND ?) ");
                    params << DaoValue(double(low)) << DaoValue(double(high));
                }
                const Aggregate a = RunAggregate(db, sql, params);
                // The women's pass appends an entry, and the men's pass must find the same rate at
                // the same index. If the women's list was 1, 5, 200 and the men's is 1, 30, 200,
                // index 1 differs and the run stops instead of pairing figures of different rates.
                // A women's pass broken off inside this loop leaves a shorter list, which can end
                // here too.
                if (sex == 0) {
                    CNormalData data;
                    data.shearRate = row.rate;
                    out.rates.push_back(data);
                } else if (i >= out.rates.size() || out.rates[i].shearRate != row.rate) {
                    return QStringLiteral("统计期间参数被其它程序改变, 请重新统计!");
                }
                out.rates[i].mean[sex] = a.mean;
                out.rates[i].sd[sex] = a.sd;
                out.rates[i].count[sex] = a.count;
                // A spread needs at least two values. One group that is too small ends the whole
                // run, so a shortage among the women returns before the men are read.
                if (a.count < 2)
                    return QStringLiteral("没有符合条件的记录!");
            }
            // Plasma viscosity is a column of TestData itself, so this query needs no join with
            // Visc and runs once per sex, after the rates.
            QString sql = QStringLiteral("SELECT AVG(血浆粘度) AS av, StDev(血浆粘度) AS sd, COUNT(*) AS cnt FROM TestData WHERE ")
                          + noDiagnosis + QStringLiteral("AND (NOT 血浆粘度 IS NULL) ");
            QList<DaoValue> params;
            AddInterval(sql, params, interval, QStringLiteral(" AND "));
            sql += QStringLiteral(" AND (TestData.性别 = ?) ");
            params << DaoValue(sex == 1);
            float low = 0, high = 0;
            if (Bounds(plasmaRange[sex], &low, &high)) {
                sql += QStringLiteral(" AND (血浆粘度 BETWEEN ? AND ?) ");
                params << DaoValue(double(low)) << DaoValue(double(high));
            }
            const Aggregate a = RunAggregate(db, sql, params);
            out.plasma.mean[sex] = a.mean;
            out.plasma.sd[sex] = a.sd;
            out.plasma.count[sex] = a.count;
            if (a.count < 2)
                return QStringLiteral("没有符合条件的记录!");
        } catch (const DaoException &e) {
            // The catch sits inside the loop, so after the message the other sex is still
            // computed. An empty return therefore does not prove that both passes finished.
            AfxMessageBox(e.operatorText(), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    return {};
}

QString WriteNormalRanges(Database &db, const NormalStatistics &stats, const QStringList &female,
                          const QStringList &male)
{
    // The first database error ends the writing and returns its text, and the derived ranges are
    // then not touched.
    try {
        for (size_t i = 0; i < stats.rates.size(); ++i) {
            // Texts are matched to rates by position, so both lists must follow the order of
            // stats.rates. QStringList::value gives a default string for an index past the end
            // instead of failing.
            db.Execute(QStringLiteral("UPDATE ShearRate SET FemaleNormal = ?, MaleNormal = ? WHERE ShearRate = ?"),
                       {DaoValue(female.value(int(i))), DaoValue(male.value(int(i))), DaoValue(stats.rates[i].shearRate)});
        }
        // Plasma's text follows the last rate: with three rates at 0 to 2 it is at index 3.
        const int p = int(stats.rates.size());
        db.Execute(QStringLiteral("UPDATE Items SET FemaleNormal = ?, MaleNormal = ? WHERE Name = ?"),
                   {DaoValue(female.value(p)), DaoValue(male.value(p)), DaoValue(kPlasma)});
    } catch (const DaoException &e) {
        return e.operatorText();
    }
    // Comes after the updates because the index ranges are to be derived from the ranges just
    // written.
    DeriveIndexNormalRanges();
    return {};
}

// Also serves as the list of permitted names in SampleCountPage, so each entry must be a column of
// TestData.
QStringList GroupingFields()
{
    // Sorted as the list sorts them (GBK), so a stored index keeps naming its field.
    return {QStringLiteral("核对医生"), QStringLiteral("检验医生"), QStringLiteral("科别"),
            QStringLiteral("临床诊断"), QStringLiteral("送检目的"), QStringLiteral("送检医生")};
}

QByteArray SampleCountPage(Database &db, const StaInterval &interval, const QString &field,
                           const QString &company, const QString &timeText)
{
    // A column name cannot be bound as a parameter and has to become part of the SQL, so it must
    // match the fixed list before it is quoted.
    if (!GroupingFields().contains(field))
        throw DaoException::forOperator(QStringLiteral("TestData 中没有字段 \"%1\".").arg(field));
    const QString column = Database::QuoteIdentifier(field);
    // An empty field and a missing one form one group.
    QString sql = QStringLiteral("SELECT IFNULL(%1, '') AS %1, COUNT(*) AS 标本量 FROM TestData ").arg(column);
    QList<DaoValue> params;
    // The SELECT has no condition yet, so the lead is WHERE here, where the other queries pass
    // AND.
    AddInterval(sql, params, interval, QStringLiteral("WHERE "));
    sql += QStringLiteral("GROUP BY IFNULL(%1, '') ORDER BY IFNULL(%1, '') COLLATE GBK ").arg(column);
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, sql, params);

    QString page = PageHead(QStringLiteral("标本量统计"));
    page += QStringLiteral("<h1 align=\"center\">%1标本量统计</h1>\n").arg(company.toHtmlEscaped());
    page += Heading(interval);
    page += QStringLiteral("<table border=\"1\" cellspacing=\"0\" width=\"80%\" align=\"center\">\n<tr>\n");
    page += QStringLiteral("<td><b>%1</b></td>\n<td><b>标本量</b></td>\n</tr>\n").arg(field.toHtmlEscaped());
    // Column 0 is the group and column 1 its count; without records the table keeps just its
    // heading row.
    for (; !rs.IsEOF(); rs.MoveNext()) {
        page += QStringLiteral("<tr>\n");
        for (int c = 0; c < 2; ++c)
            page += QStringLiteral("<td>%1</td>\n").arg(VariantToText(rs.GetFieldValue(c)).toHtmlEscaped());
        page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</table>\n") + PageEnd(timeText);
    return page.toUtf8();
}

QByteArray DiseasePage(Database &db, const StaInterval &interval, const QString &company, const QString &timeText)
{
    QString page = PageHead(QStringLiteral("病种统计"));
    page += QStringLiteral("<h1 align=\"center\">%1病种统计报告</h1>\n").arg(company.toHtmlEscaped());
    page += Heading(interval);
    // The anchor is the target of the link back under each table; the list opened here becomes the
    // table of contents.
    page += QStringLiteral("<a name=\"top\"></a>\n<ol>\n");

    QStringList diagnoses;
    {
        QString sql = QStringLiteral("SELECT DISTINCT 临床诊断 FROM TestData WHERE (NOT 临床诊断 IS NULL) AND 临床诊断 <> '' ");
        QList<DaoValue> params;
        AddInterval(sql, params, interval, QStringLiteral(" AND "));
        sql += QStringLiteral("ORDER BY 临床诊断 COLLATE GBK");
        Recordset rs(&db);
        rs.Open(Recordset::dbOpenSnapshot, sql, params);
        for (; !rs.IsEOF(); rs.MoveNext())
            diagnoses << rs.GetFieldValue(0).text();
    }
    // The number j ties each entry to the anchor written by the table loop below, so both loops
    // must run over the same unchanged list. j is filled in first because a number cannot contain
    // a place marker, whereas a diagnosis text could.
    for (int j = 0; j < diagnoses.size(); ++j)
        page += QStringLiteral("<li><a href=\"#label%1\">%2</a></li>\n").arg(j).arg(diagnoses[j].toHtmlEscaped());
    page += QStringLiteral("</ol>\n");
    if (diagnoses.isEmpty()) {
        page += QStringLiteral("临床诊断没有值\n") + PageEnd(timeText);
        return page.toUtf8();
    }

    // Keeps rates that have a range text for both sexes; whether a text is really an interval is
    // decided later by Bounds.
    const std::vector<RateRow> rates = ReadRates(
        db, QStringLiteral("WHERE (NOT MaleNormal IS NULL) AND (NOT FemaleNormal IS NULL) AND (MaleNormal <> '') "
                           "AND (FemaleNormal <> '')"));
    struct Item
    {
        QString name;
        QString range[2];
    };
    QList<Item> items;
    // Items are matched to TestData columns by name, and this list tells which of them can be
    // counted at all.
    QStringList columns;
    for (const DaoFieldInfo &f : db.GetFields(QStringLiteral("TestData")))
        columns << f.name;
    {
        // Whole blood viscosity is left out here because the rates above already give it a row
        // pair for each shear rate.
        Recordset rs(&db);
        rs.Open(Recordset::dbOpenSnapshot,
                QStringLiteral("SELECT Name, FemaleNormal, MaleNormal FROM Items WHERE (Test <> 0) AND (NOT MaleNormal IS NULL) "
                               "AND (NOT FemaleNormal IS NULL) AND (MaleNormal <> '') AND (FemaleNormal <> '') "
                               "AND (Name <> '全血粘度') AND (UserItem = 0) ORDER BY [Order]"));
        for (; !rs.IsEOF(); rs.MoveNext())
            items.append({rs.GetFieldValue(0).text(), {rs.GetFieldValue(1).text(), rs.GetFieldValue(2).text()}});
    }

    // Builds the two rows of one test, men first: firstCell spans two rows, so it must open the
    // first and be missing from the second. The counter receives the sex index and both bounds,
    // and is called just for a range that is an interval.
    auto rowPair = [&](const QString &firstCell, auto counter, const QString (&ranges)[2]) {
        QString rows;
        for (int sex : {1, 0}) {
            rows += QStringLiteral("<tr>\n");
            if (sex == 1) {
                rows += firstCell;
                rows += QStringLiteral("<td align=\"center\" bgcolor=\"#C0C0C0\">男</td>\n");
            } else {
                rows += QStringLiteral("<td align=\"center\">女</td>\n");
            }
            float low = 0, high = 0;
            // Stays empty when the range is no interval, and SexCells then gets a null pointer and
            // prints empty cells.
            std::optional<std::array<qint64, 3>> counts;
            if (Bounds(ranges[sex], &low, &high))
                counts = counter(sex, low, high);
            rows += SexCells(sex == 1, counts ? &*counts : nullptr);
            rows += QStringLiteral("</tr>\n");
        }
        return rows;
    };

    for (int j = 0; j < diagnoses.size(); ++j) {
        const QString &d = diagnoses[j];
        page += QStringLiteral("<a name=\"label%1\"></a>%2\n").arg(j).arg(d.toHtmlEscaped());
        page += QStringLiteral("<table border=\"1\" cellspacing=\"0\" width=\"100%\">\n");
        page += QStringLiteral("<tr>\n<td align=\"center\"><b>项目名称</b></td>\n<td align=\"center\"><b>性别</b></td>\n"
                               "<td align=\"center\"><b>低于正常值(%)</b></td>\n<td align=\"center\"><b>正常(%)</b></td>\n"
                               "<td align=\"center\"><b>高于正常值(%)</b></td>\n</tr>\n");
        for (const RateRow &rate : rates) {
            // The %g format drops trailing zeros, so a rate of 200 reads 200 and 5.75 stays 5.75.
            const QString first = QStringLiteral("<td rowspan=\"2\" align=\"center\">全血粘度%1</td>\n")
                                      .arg(QString::asprintf("%g", double(rate.rate)));
            page += rowPair(first, [&](int sex, float low, float high) {
                // The three values follow the marks of the WHERE text: rate, sex, diagnosis.
                return CountAgainst(db, QStringLiteral("Visc.Visc"),
                                    QStringLiteral("Visc JOIN TestData ON TestData.TestDataID = Visc.TestDataID"),
                                    QStringLiteral("Visc.ShearRate = ? AND TestData.性别 = ? AND TestData.临床诊断 = ?"),
                                    {DaoValue(rate.rate), DaoValue(sex == 1), DaoValue(d)}, low, high);
            }, rate.range);
        }
        for (const Item &item : items) {
            const QString first = QStringLiteral("<td rowspan=\"2\" align=\"center\">%1</td>\n").arg(item.name.toHtmlEscaped());
            const bool isColumn = columns.contains(item.name);
            page += rowPair(first, [&](int sex, float low, float high) -> std::array<qint64, 3> {
                // Naming a column that does not exist would make the query fail; three zeros come
                // out as empty cells instead.
                if (!isColumn)
                    return {0, 0, 0};
                // The cast makes the comparisons with the bounds numeric, whatever type the column
                // is stored in.
                return CountAgainst(db, QStringLiteral("CAST(%1 AS REAL)").arg(Database::QuoteIdentifier(item.name)),
                                    QStringLiteral("TestData"), QStringLiteral("性别 = ? AND 临床诊断 = ?"),
                                    {DaoValue(sex == 1), DaoValue(d)}, low, high);
            }, item.range);
        }
        page += QStringLiteral("</table>\n<p align=\"right\"><a href=\"#top\">返回</a></p>");
    }
    page += PageEnd(timeText);
    return page.toUtf8();
}

// Returns the path with a closing slash, so a file name can be appended directly, or an empty
// string when neither folder is available.
QString ReportFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString folder = runtime + QStringLiteral("/hemra-reports");
        // The results of creating the folder and setting its mode are not looked at, because the
        // test below judges the final state, including a folder that was there before.
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Built after the mode is set, since QFileInfo caches what it reads. The folder must
        // belong to this user and have exactly the owner's rights; for the owner Qt reports the
        // User flags as well, so both sets are compared. Otherwise the temporary folder is used.
        const QFileInfo info(folder);
        if (info.isDir() && info.ownerId() == uint(getuid())
            && info.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                      | QFile::WriteUser | QFile::ExeUser))
            return folder + u'/';
    }
    // QTemporaryDir makes its folder with mode 0700.
    static QTemporaryDir run(QDir::tempPath() + QStringLiteral("/hemra-reports-XXXXXX"));
    // The static object is made on the first call that gets here and serves the whole run.
    // QTemporaryDir removes its folder when destroyed, so these pages last until the program
    // exits.
    return run.isValid() ? run.path() + u'/' : QString();
}

// error must not be null, as a missing folder writes to it directly. fileName is joined to the
// folder unchanged, so pass a plain name.
QString SaveReportPage(const QString &fileName, const QByteArray &page, QString *error)
{
    const QString folder = ReportFolder();
    if (folder.isEmpty()) {
        *error = QStringLiteral("无法建立报告文件夹.");
        return {};
    }
    if (!SaveFileWhole(folder + fileName, page, error))
        return {};
    return folder + fileName;
}
