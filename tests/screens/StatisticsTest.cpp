/*
 * Checks the statistics from the figures to the saved pages, over small populations whose means
 * and ranges can be worked out by hand. SetUp leaves one shear rate and the plasma viscosity with
 * reference ranges, and patient adds a record with a value for each. The normal values pass from
 * ComputeNormalValues through NormalStatistics to a dialog that writes them back as ranges. The
 * count and disease pages are compared with stored copies byte for byte, so they get a fixed date
 * and time as input.
 */
#include "SearchFixture.h"

#include "screens/CStaDlg.h"
#include "screens/CStaNormalDlg.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Fixed, because both end up in the compared pages; the current date would change them from day to
// day.
const QDate kDay(2024, 5, 3);
const QString kTime = QStringLiteral("2024/5/3 10:00");

class StatisticsTest : public SearchFixture
{
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        // One reference rate and plasma with known ranges; no other item has both.
        data.Execute("DELETE FROM ShearRate");
        data.Execute("INSERT INTO ShearRate (ShearRate, FemaleNormal, MaleNormal) VALUES (1, '2-20', '>3')");
        data.Execute("UPDATE Items SET FemaleNormal = NULL, MaleNormal = NULL");
        data.Execute("UPDATE Items SET FemaleNormal = '1.0-2.0', MaleNormal = '1.0-2.5' WHERE Name = '血浆粘度'");
    }
    // Plasma goes into the record itself, the blood viscosity into a Visc row at rate 1, the one
    // rate SetUp keeps. An empty diagnosis leaves the column unset, which makes the record count
    // as undiagnosed.
    int patient(int serial, bool male, float plasma, float visc, const QString &diagnosis = {},
                const QList<QPair<QString, DaoValue>> &more = {})
    {
        QList<QPair<QString, DaoValue>> fields{{"血浆粘度", DaoValue(plasma)}};
        if (!diagnosis.isEmpty())
            fields.append({"临床诊断", DaoValue(diagnosis)});
        fields += more;
        const int id = addRecord(serial, kDay, QStringLiteral("患者"), male, fields);
        addVisc(id, 1.0f, visc);
        return id;
    }
    void normalPopulation()
    {
        patient(1, false, 1.2f, 10);
        patient(2, false, 1.4f, 12);
        patient(3, false, 1.6f, 14);
        patient(4, false, 1.9f, 30, QStringLiteral("高血压"));   // diagnosed: left out
        patient(5, false, 2.6f, 25);                              // outside the present ranges
        patient(6, true, 1.5f, 2);    // ">3" is no pair of bounds: every man's value counts
        patient(7, true, 1.7f, 6);
        patient(8, true, 1.9f, 7);
    }
    // The page checked in under that name; a page that differs is written beside the
    // renderings for a person to compare.
    static void expectGolden(const QByteArray &page, const char *name)
    {
        QFile file(QStringLiteral(HEMRA_SOURCE_DIR "/tests/screens/golden/") + QString::fromUtf8(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray expected = file.readAll();
        EXPECT_EQ(page, expected) << name;
        if (page != expected) {
            QFile actual(RenderingPath(QString::fromUtf8(name)));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(page);
        }
    }
    static void renderPage(const QByteArray &page, const QString &name)
    {
        QTextEdit view;
        view.setHtml(QString::fromUtf8(page));
        view.resize(700, 500);
        Render(view, name);
    }
};

TEST_F(StatisticsTest, NormalValuesOfTheUndiagnosedInsideTheirRanges)
{
    normalPopulation();
    NormalStatistics stats;
    ASSERT_EQ(ComputeNormalValues(data, {true, {}, {}}, stats), QString());
    ASSERT_EQ(stats.rates.size(), 1u);
    // Index 0 holds the women, 1 the men. The women left are serials 1 to 3 with 10, 12 and 14,
    // mean 12; the men have 2, 6 and 7, mean 5.
    EXPECT_EQ(stats.rates[0].count[0], 3);
    EXPECT_FLOAT_EQ(stats.rates[0].mean[0], 12.0f);
    EXPECT_EQ(stats.rates[0].count[1], 3);
    EXPECT_FLOAT_EQ(stats.rates[0].mean[1], 5.0f);
    EXPECT_NEAR(stats.plasma.mean[0], 1.4, 1e-5);
    // The sample deviation: 1.2, 1.4 and 1.6 have squared distances of 0.08 in all, divided by n -
    // 1 = 2 gives 0.04, whose root is 0.2.
    EXPECT_NEAR(stats.plasma.sd[0], 0.2, 1e-5);
    EXPECT_EQ(stats.plasma.count[0], 3);

    CStaNormalDlg result(data, stats);
    EXPECT_EQ(result.RowCount(), 2);
    EXPECT_EQ(result.RowLabel(0), "全血粘度1");
    EXPECT_EQ(result.RowLabel(1), "血浆粘度");
    // Mean plus and minus one deviation, 1.4 and 0.2. The button 1014 widens this to two
    // deviations, 1.00 to 1.80.
    EXPECT_EQ(result.Edit(1, 0)->text(), "1.20-1.60");
    result.findChild<QRadioButton *>("1014")->click();
    EXPECT_EQ(result.Edit(1, 0)->text(), "1.00-1.80");
    Render(result, "statistics-normal-values");
    // A range typed by the operator replaces the computed one. Accepting writes the rate's ranges
    // to ShearRate and the plasma's to Items.
    result.Edit(0, 1)->setText("4.00-6.00");
    result.accept();
    Recordset rate(&data);
    rate.Open(Recordset::dbOpenSnapshot, "SELECT FemaleNormal, MaleNormal FROM ShearRate");
    EXPECT_EQ(rate.GetFieldValue(1).text(), "4.00-6.00");
    Recordset plasma(&data);
    plasma.Open(Recordset::dbOpenSnapshot, "SELECT FemaleNormal FROM Items WHERE Name = '血浆粘度'");
    EXPECT_EQ(plasma.GetFieldValue(0).text(), "1.00-1.80");
}

TEST_F(StatisticsTest, NormalValuesStopWithoutEnoughRecords)
{
    // One woman and two men: a single value for a sex is too few to go on with.
    patient(1, false, 1.2f, 10);
    patient(2, true, 1.5f, 5);
    patient(3, true, 1.7f, 6);
    NormalStatistics stats;
    EXPECT_EQ(ComputeNormalValues(data, {true, {}, {}}, stats), "没有符合条件的记录!");
    normalPopulation();
    EXPECT_EQ(ComputeNormalValues(data, {true, {}, {}}, stats,
                                  [&] { data.Execute("UPDATE ShearRate SET ShearRate = 3 WHERE ShearRate = 1"); }),
              "统计期间参数被其它程序改变, 请重新统计!");
    data.Execute("DELETE FROM Items WHERE Name = '血浆粘度'");
    EXPECT_EQ(ComputeNormalValues(data, {true, {}, {}}, stats), "测试项目中没有 血浆粘度.");
}

TEST_F(StatisticsTest, SampleCountPageByteForByte)
{
    addRecord(1, kDay, "甲", true, {{"送检医生", DaoValue(QStringLiteral("王医生"))}});
    addRecord(2, kDay, "乙", true, {{"送检医生", DaoValue(QStringLiteral("李医生"))}});
    addRecord(3, kDay, "丙", true, {{"送检医生", DaoValue(QStringLiteral("王医生"))}});
    addRecord(4, kDay, "丁", true, {{"送检医生", DaoValue(QStringLiteral("<b>x"))}});
    addRecord(5, kDay, "戊");
    addRecord(6, kDay, "己", true, {{"送检医生", DaoValue(QString())}});
    // Nine days earlier, so it is outside the two days asked for but inside the page over all
    // records. The last day of a range counts as part of it.
    addRecord(7, kDay.addDays(-9), "庚", true, {{"送检医生", DaoValue(QStringLiteral("李医生"))}});
    const QByteArray page = SampleCountPage(data, {false, kDay.addDays(-1), kDay}, "送检医生", "人民医院 & 分院", kTime);
    expectGolden(page, "sample-count.htm");
    // The doctor's text stays text.
    QTextDocument shown;
    shown.setHtml(QString::fromUtf8(page));
    EXPECT_TRUE(shown.toPlainText().contains("<b>x"));
    renderPage(page, "statistics-sample-count-page");

    const QByteArray all = SampleCountPage(data, {true, {}, {}}, "送检医生", QString(), kTime);
    EXPECT_TRUE(all.contains("<h2 align=\"center\" >统计区间:全部记录</h2>\n"));
    // The grouping column is a name and cannot be bound like a value. One that carries SQL text
    // must end in an exception, not in a page.
    EXPECT_THROW(SampleCountPage(data, {true, {}, {}}, "姓名] FROM sqlite_master --", QString(), kTime), DaoException);
}

TEST_F(StatisticsTest, DiseasePageByteForByte)
{
    data.Execute("DELETE FROM ShearRate");
    // Men get a pair of bounds here in place of ">3", so their viscosity can be too high as well
    // as too low: 2 is below 3 and 30 is above 25.
    data.Execute("INSERT INTO ShearRate (ShearRate, FemaleNormal, MaleNormal) VALUES (1, '2-20', '3-25')");
    patient(1, true, 1.1f, 2, "O'Neil");     // below, inside
    patient(2, true, 2.0f, 30, "O'Neil");    // inside, above
    patient(3, true, 3.0f, 10, "O'Neil");    // above, inside
    patient(4, false, 0.5f, 0, "O'Neil");    // plasma below; no viscosity value
    patient(5, true, 1.5f, 10, "<b>x");
    patient(6, true, 1.5f, 10);
    const QByteArray page = DiseasePage(data, {true, {}, {}}, "人民医院", kTime);
    expectGolden(page, "disease.htm");
    renderPage(page, "statistics-disease-page");

    // No record lies in these two days. The page must still be closed properly and say that there
    // is no diagnosis to list.
    const QByteArray none = DiseasePage(data, {false, kDay.addDays(1), kDay.addDays(2)}, QString(), kTime);
    EXPECT_TRUE(none.endsWith("</ol>\n临床诊断没有值\n<p>统计时间:2024/5/3 10:00</p>\n</body>\n</html>\n"));
}

TEST_F(StatisticsTest, DialogWritesItsPageWhereOnlyTheOperatorCanRead)
{
    patient(1, true, 1.5f, 10, "O'Neil");
    // A file planted under the report's name in the shared temporary folder stays as it was.
    const QString shared = QDir::tempPath() + QStringLiteral("/标本量统计.htm");
    // Leaves a file of that name alone if one is already there; the check on the planted text is
    // then skipped.
    const bool planted = !QFile::exists(shared);
    if (planted) {
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("planted");
    }
    CStaDlg dialog(nullptr, &data);
    Render(dialog, "statistics-dialog");
    // The dialog itself is never shown here, so isVisibleTo asks whether the box would be visible
    // if it were.
    EXPECT_TRUE(dialog.findChild<QComboBox *>("1071")->isVisibleTo(&dialog));
    dialog.findChild<QRadioButton *>("1080")->setChecked(true);
    dialog.findChild<QComboBox *>("1071")->setCurrentText("送检医生");
    prompter().clear();
    const QString path = dialog.Evaluate();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith("/标本量统计.htm"));
    const QFileInfo folder(QFileInfo(path).path());
    // The folder must give neither group nor others the right to list or enter it, since the
    // report holds data from patient records.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther), 0);
    ASSERT_EQ(prompter().calls().size(), 1);
    EXPECT_EQ(prompter().calls()[0].kind, CScriptedPrompter::Kind::OpenUrl);
    // Evaluating also stores the chosen grouping as an index, read back here with -1 standing for
    // nothing stored.
    EXPECT_EQ(CSettingsStore(CSettingsStore::kWorkstation).GetProfileInt("Settings", "GroupIndex", -1), 5);
    if (planted) {
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "planted");
        file.remove();
    }
    dialog.findChild<QRadioButton *>("1013")->click();
    EXPECT_FALSE(dialog.findChild<QComboBox *>("1071")->isVisibleTo(&dialog));
    // The other kind of statistics has no grouping column, so its box stays hidden, and the page
    // gets a name of its own.
    dialog.findChild<QRadioButton *>("1078")->click();
    EXPECT_TRUE(dialog.Evaluate().endsWith("/病种统计.htm"));
}

} // namespace
