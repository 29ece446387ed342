#include "PlugInFixture.h"

#include "plugins/lomar/CLomarApp.h"
#include "plugins/odbc/OdbcConnection.h"

#include <QTemporaryDir>

namespace {

using Lomar::CBindItem;
using Lomar::CBindItems;

std::unique_ptr<CBindItems> Set(const QString &table, const QList<std::tuple<QString, QString, int, int>> &bindings)
{
    auto set = std::make_unique<CBindItems>();
    set->m_strTableName = table;
    for (const auto &[remote, local, kind, index] : bindings) {
        auto item = std::make_unique<CBindItem>();
        item->m_strRemoteField = remote;
        item->m_strLocalField = local;
        item->m_nKind = kind;
        item->m_nIndex = index;
        set->m_items.push_back(std::move(item));
    }
    return set;
}

class LomarTest : public PlugInFixture
{
protected:
    void SetUp() override
    {
        PlugInFixture::SetUp();
        app.SetDBName(dbPath.toUtf8().constData());
        app.m_strConnect = QStringLiteral("Driver=SQLite3;Database=") + site.filePath(QStringLiteral("out.db"));
        outside.Open(app.m_strConnect);
    }

    QStringList rows(const QString &sql)
    {
        Odbc::CStatement st(outside, sql);
        st.Execute();
        QStringList result;
        while (st.Fetch()) {
            QStringList values;
            for (const QString &column : st.Columns())
                values << (st.Value(column).isNull() ? QStringLiteral("NULL") : st.Text(column));
            result << values.join(QLatin1Char('|'));
        }
        return result;
    }

    QTemporaryDir site;
    Odbc::CConnection outside;
    Lomar::CLomarApp app;
};

TEST_F(LomarTest, InsertsBoundValuesWithQuotedNamesAndNullForMissingOnes)
{
    outside.Execute(QStringLiteral("CREATE TABLE \"out res\" (\"pat\"\"name\" TEXT, SEX TEXT, V1 TEXT, R2 TEXT, V3 TEXT, NOPE TEXT)"));
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("O'Brien; DROP"))},
                              {QStringLiteral("性别"), DaoValue(true)}});
    addVisc(id, 200.0f, 4.0f);
    addVisc(id, 1.0f, 20.5f);
    app.m_sets.push_back(Set(QStringLiteral("main.out res"),
                             {{QStringLiteral("pat\"name"), QStringLiteral("姓名"), 0, 0},
                              {QStringLiteral("SEX"), QStringLiteral("性别"), 0, 0},
                              {QStringLiteral("V1"), QStringLiteral("全血粘度1"), 2, 0},
                              {QStringLiteral("R2"), QStringLiteral("全血切变率2"), 1, 1},
                              {QStringLiteral("V3"), QStringLiteral("全血粘度3"), 2, 2},
                              {QStringLiteral("NOPE"), QStringLiteral("没有这列"), 0, 0}}));
    ASSERT_EQ(app.UploadBindings(id), 1);
    app.m_bSexAsNumber = 1;
    ASSERT_EQ(app.UploadBindings(id), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM \"out res\"")),
              QStringList({QStringLiteral("O'Brien; DROP|男|20.50|200|NULL|NULL"),
                           QStringLiteral("O'Brien; DROP|1|20.50|200|NULL|NULL")}));
}

TEST_F(LomarTest, SetsRunInOrderAndAFailureKeepsTheRowsBefore)
{
    outside.Execute(QStringLiteral("CREATE TABLE first (A TEXT)"));
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("张三"))}});
    app.m_sets.push_back(Set(QStringLiteral("first"), {{QStringLiteral("A"), QStringLiteral("姓名"), 0, 0}}));
    app.m_sets.push_back(Set(QStringLiteral("missing"), {{QStringLiteral("A"), QStringLiteral("姓名"), 0, 0}}));
    EXPECT_ANY_THROW(app.UploadBindings(id));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM first")), QStringList({QStringLiteral("张三")}));
    EXPECT_EQ(app.m_pRecord, nullptr);
}

TEST_F(LomarTest, SettingsRoundTripWithThePasswordProtected)
{
    app.m_strConnect = QStringLiteral("DSN=lab;UID=u;PWD=se'cret");
    app.m_bSexAsNumber = 1;
    app.m_sets.push_back(Set(QStringLiteral("[dbo].t"), {{QStringLiteral("V"), QStringLiteral("全血切变率3"), 1, 2}}));
    const QByteArray bytes = app.SettingsBytes();
    EXPECT_FALSE(bytes.contains("cret"));

    Lomar::CLomarApp back;
    ASSERT_TRUE(back.ReadSettings(bytes));
    EXPECT_EQ(back.m_strConnect, app.m_strConnect);
    EXPECT_EQ(back.m_bSexAsNumber, 1);
    ASSERT_EQ(back.m_sets.size(), 1u);
    EXPECT_EQ(back.m_sets[0]->m_strTableName, QStringLiteral("[dbo].t"));
    EXPECT_EQ(back.m_sets[0]->m_items[0]->m_nIndex, 2);
    EXPECT_EQ(Lomar::QuoteTableName(QStringLiteral("[dbo].t\"x"), QStringLiteral("\"")),
              QStringLiteral("[dbo].\"t\"\"x\""));

    // A cut file drops the binding sets and keeps what was read before them.
    EXPECT_FALSE(back.ReadSettings(bytes.left(bytes.size() - 3)));
    EXPECT_TRUE(back.m_sets.empty());
}

} // namespace
