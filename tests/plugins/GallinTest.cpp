// Gallin against an outpatient clinic's HIS: a DSN-less SQLite source made by fixture SQL.
#include "PlugInFixture.h"

#include "plugins/gallin/CBindRowDlg.h"
#include "plugins/gallin/CGallinApp.h"
#include "plugins/odbc/OdbcConnection.h"
#include "support/RenderingPath.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

const char *const kHis[] = {
    "CREATE TABLE LAB_REPORT_ITEM_DICT (ITEM_CODE VARCHAR(10), ITEM_NAME VARCHAR(40), SERIAL_NO VARCHAR(4))",
    "CREATE TABLE LAB_ORDER_VS_REPORT (ORDER_ITEM_CODE VARCHAR(10), REPORT_ITEM_CODE VARCHAR(10))",
    "INSERT INTO LAB_REPORT_ITEM_DICT VALUES ('R1', '全血粘度低切', '3'), ('R2', '血浆粘度', '5'), ('R3', '尿酸', '9')",
    "INSERT INTO LAB_ORDER_VS_REPORT VALUES ('XLB', 'R1'), ('XLB', 'R2'), ('O''K', 'R3')",
};

class GallinTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        hisConnect = QStringLiteral("Driver=SQLite3;Database=") + site.filePath(QStringLiteral("his.db"));
        his.Open(hisConnect);
        for (const char *sql : kHis)
            his.Execute(QString::fromUtf8(sql));
        prompter().clear();
    }

    QTemporaryDir site;
    QString hisConnect;
    Odbc::CConnection his;
};

TEST_F(GallinTest, BindingDialogOffersTheOrderItemsReportItems)
{
    const struct { const char *order; QStringList names; } cases[] = {
        {"XLB", {QStringLiteral("全血粘度低切"), QStringLiteral("血浆粘度")}},
        {"O'K", {QStringLiteral("尿酸")}},
        {"", {}},   // no order item: nothing read
    };
    for (const auto &c : cases) {
        Gallin::CBindRowDlg dlg(nullptr, hisConnect, QString::fromUtf8(c.order), dbPath);
        dlg.OnInitDialog();
        QStringList names;
        for (int i = 0; i < dlg.itemNameCombo()->count(); ++i)
            names << dlg.itemNameCombo()->itemText(i);
        names.sort();
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(names, expected) << c.order;
    }
    Gallin::CBindRowDlg dlg(nullptr, hisConnect, QStringLiteral("XLB"), dbPath);
    dlg.OnInitDialog();
    const int row = dlg.itemNameCombo()->findText(QStringLiteral("血浆粘度"));
    dlg.itemNameCombo()->setCurrentIndex(row);
    dlg.OnSelectReportItem(row);
    EXPECT_EQ(dlg.itemCodeEdit()->text(), QStringLiteral("R2"));
    EXPECT_EQ(dlg.printOrderEdit()->text(), QStringLiteral("5"));
    EXPECT_TRUE(prompter().messages().isEmpty());
    EXPECT_TRUE(SaveRendering(dlg, QStringLiteral("GallinBindRowDlg")));
}

} // namespace
