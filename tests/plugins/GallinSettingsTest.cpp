// "Gallin.config" and the schema-1 binding sets inside it.
#include "PlugInFixture.h"
#include "SiteLinkGolden.h"

#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"
#include "platform/ProtectedText.h"
#include "plugins/ferrow/CFerrowApp.h"
#include "plugins/gallin/CGallinApp.h"

namespace {

using Gallin::CGallinApp;
using SiteLink::CBindItems;

TEST(GallinBindings, GoldenArchiveOfSchemaOne)
{
    QByteArray bytes;
    {
        CArchive ar(&bytes, &Gallin::SettingsRegistry());
        ar.WriteObject(SiteLinkGolden::Set(false).get());
        ar.Flush();
    }
    EXPECT_EQ(bytes.toHex(), SiteLinkGolden::Read("GallinBindings.bin").toHex());

    // Gallin reads its own set back and writes it as it was (Ferrow's tests read the
    // same file as hemorheology).
    CArchive in(bytes, &Gallin::SettingsRegistry());
    const auto own = in.ReadNewObject<CBindItems>();
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->m_bWithTestKind);
    ASSERT_EQ(own->m_items.size(), 2u);
    EXPECT_EQ(own->m_items[1]->m_strItemCode, QStringLiteral("XJ'1"));
    EXPECT_EQ(own->Clone()->GetRuntimeClass()->schema(), 1);

    // A schema-2 set read by Gallin takes its test kind off the stream, so whatever
    // follows it still reads.
    QByteArray two;
    {
        CArchive ar(&two, &Ferrow::SettingsRegistry());
        ar.WriteObject(SiteLinkGolden::Set(true).get());
        ar << QStringLiteral("after");
        ar.Flush();
    }
    CArchive back(two, &Gallin::SettingsRegistry());
    EXPECT_TRUE(back.ReadNewObject<CBindItems>());
    QString after;
    back >> after;
    EXPECT_EQ(after, QStringLiteral("after"));
}

class GallinSettings : public PlugInFixture
{
protected:
    static void fill(CGallinApp &app)
    {
        app.m_strHisConnect = QStringLiteral("DSN=his;UID=lab;PWD=hisSecret9");
        app.m_strItemName = QStringLiteral("血流变");
        app.m_strItemCode = QStringLiteral("XLB");
        app.m_strDeptName = QStringLiteral("检验科");
        app.m_strDeptCode = QStringLiteral("LAB");
        app.m_bUploadHis = 1;
        app.m_hisSets.push_back(SiteLinkGolden::Set(false));
        app.m_strLisConnect = QStringLiteral("Driver={X};Password={lis;Secret7}");
        app.m_strInstrumentName = QStringLiteral("粘度计");
        app.m_strInstrumentCode = QStringLiteral("Pimbra");
        app.m_lisSets.push_back(SiteLinkGolden::Set(false));
        app.m_lisSets.push_back(SiteLinkGolden::Set(false));
    }

    static QString plain(const QString &connect)
    {
        QString result, error;
        EXPECT_TRUE(UnprotectConnectString(connect, result, error)) << error.toStdString();
        return result;
    }

    // A file as an older or another program wrote it, field by field.
    static QByteArray file(const QString &signature, qint32 version)
    {
        // Two sets alive together: the archive tells objects apart by address.
        const auto his = SiteLinkGolden::Set(false), lis = SiteLinkGolden::Set(false);
        QByteArray bytes;
        CArchive ar(&bytes, &Gallin::SettingsRegistry());
        ar << signature << version << QStringLiteral("DSN=his;PWD=plain1") << QStringLiteral("血流变")
           << QStringLiteral("XLB") << qint32(1) << qint32(1);
        ar.WriteObject(his.get());
        ar << QStringLiteral("DSN=lis") << QStringLiteral("粘度计") << QStringLiteral("INS") << qint32(1) << qint32(1);
        ar.WriteObject(lis.get());
        if (version > 1)
            ar << QStringLiteral("检验科") << QStringLiteral("LAB");
        ar.Flush();
        return bytes;
    }
};

TEST_F(GallinSettings, RoundTripProtectsThePasswords)
{
    CGallinApp app;
    fill(app);
    const QByteArray bytes = app.SettingsBytes();
    for (const char *secret : {"hisSecret9", "Secret7"})
        EXPECT_FALSE(bytes.contains(secret)) << secret;

    CGallinApp back;
    ASSERT_TRUE(back.ReadSettings(bytes));
    EXPECT_EQ(plain(back.m_strHisConnect), app.m_strHisConnect);
    EXPECT_EQ(ConnectStringValue(plain(back.m_strLisConnect), QStringLiteral("Password")), QStringLiteral("lis;Secret7"));
    EXPECT_EQ(back.m_strItemName, QStringLiteral("血流变"));
    EXPECT_EQ(back.m_strItemCode, QStringLiteral("XLB"));
    EXPECT_EQ(back.m_strDeptName, QStringLiteral("检验科"));
    EXPECT_EQ(back.m_strDeptCode, QStringLiteral("LAB"));
    EXPECT_EQ(back.m_bUploadHis, 1);
    EXPECT_EQ(back.m_strInstrumentCode, QStringLiteral("Pimbra"));
    ASSERT_EQ(back.m_hisSets.size(), 1u);
    EXPECT_EQ(back.m_lisSets.size(), 2u);
    EXPECT_FALSE(back.m_hisSets[0]->m_bWithTestKind);
    // Written again, the same settings give the same file apart from the protected texts.
    EXPECT_EQ(back.SettingsBytes().size(), bytes.size());
}

TEST_F(GallinSettings, OlderOtherAndBrokenFiles)
{
    {
        // Version 1: no department; the connect string stored plain still reads.
        CGallinApp app;
        ASSERT_TRUE(app.ReadSettings(file(QStringLiteral("Gallin.config"), 1)));
        EXPECT_EQ(app.m_strHisConnect, QStringLiteral("DSN=his;PWD=plain1"));
        EXPECT_EQ(plain(app.m_strHisConnect), QStringLiteral("DSN=his;PWD=plain1"));
        EXPECT_TRUE(app.m_strDeptName.isEmpty());
        EXPECT_TRUE(app.m_strDeptCode.isEmpty());
        EXPECT_EQ(app.m_hisSets.size(), 1u);
        // The next save writes version 2 with the password protected.
        const QByteArray saved = app.SettingsBytes();
        EXPECT_FALSE(saved.contains("plain1"));
        CArchive ar(saved, &Gallin::SettingsRegistry());
        QString signature;
        qint32 version = 0;
        ar >> signature >> version;
        EXPECT_EQ(signature, QStringLiteral("Gallin.config"));
        EXPECT_EQ(version, 2);
    }
    for (const char *other : {"ferrow.config", "gallin.config"}) {
        // Another signature (case counts): nothing is read.
        CGallinApp app;
        EXPECT_TRUE(app.ReadSettings(file(QString::fromLatin1(other), 2)));
        EXPECT_TRUE(app.m_strHisConnect.isEmpty()) << other;
        EXPECT_TRUE(app.m_hisSets.empty()) << other;
    }
    {
        // Cut inside the second LIS set: the HIS sets go, the whole LIS set stays.
        CGallinApp full;
        fill(full);
        const QByteArray bytes = full.SettingsBytes();
        CGallinApp app;
        EXPECT_FALSE(app.ReadSettings(bytes.left(bytes.size() - 40)));
        EXPECT_TRUE(app.m_hisSets.empty());
        EXPECT_EQ(app.m_lisSets.size(), 1u);
        EXPECT_EQ(app.m_strInstrumentName, QStringLiteral("粘度计"));
    }
}

} // namespace
