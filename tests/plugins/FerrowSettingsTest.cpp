// "Ferrow.config" and the binding sets inside it, byte for byte where the format is fixed.
#include "PlugInFixture.h"
#include "SiteLinkGolden.h"

#include "platform/CArchive.h"
#include "platform/ProtectedText.h"
#include "plugins/ferrow/CFerrowApp.h"
#include "plugins/sitelink/SiteLinkCalls.h"

#include <QTemporaryDir>

namespace {

using Ferrow::CFerrowApp;
using SiteLink::CBindItem;
using SiteLink::CBindItems;

using SiteLinkGolden::Read;
// The smart pointer it returns lives until the end of the full expression, so the raw pointer
// taken with get() below stays valid for the whole WriteObject call.
constexpr auto GoldenSet = [] { return SiteLinkGolden::Set(); };

TEST(FerrowBindings, GoldenArchives)
{
    QByteArray bytes;
    {
        CArchive ar(&bytes, &SiteLink::Registry());
        ar.WriteObject(GoldenSet().get());
        // The bytes are compared after the block, so the archive has to hand over all it was given
        // before it goes.
        ar.Flush();
    }
    // Both sides are turned to hex so that a mismatch prints as readable text instead of raw
    // binary.
    EXPECT_EQ(bytes.toHex(), Read("FerrowBindings.bin").toHex());

    // Ferrow reads its own set back, and a set of the outpatient link (schema 1, no
    // test kind) as hemorheology.
    for (const auto &[file, kind] : {std::pair{"FerrowBindings.bin", 1}, std::pair{"GallinBindings.bin", 0}}) {
        CArchive in(Read(file), &SiteLink::Registry());
        const auto set = in.ReadNewObject<CBindItems>();
        // Fatal on failure, because the following checks dereference set; the size check below
        // guards the two indexed items in the same way.
        ASSERT_TRUE(set) << file;
        EXPECT_EQ(set->m_nTestKind, kind) << file;
        EXPECT_EQ(set->m_strTableName, QStringLiteral("LAB_RESULT"));
        ASSERT_EQ(set->m_items.size(), 2u);
        EXPECT_EQ(set->m_items[0]->m_nKind, CBindItem::kViscosity);
        EXPECT_EQ(set->m_items[0]->m_strResultTime, QStringLiteral("2024-05-20 09:08:07"));
        EXPECT_EQ(set->m_items[1]->m_strItemCode, QStringLiteral("XJ'1"));
    }
}

class FerrowSettings : public PlugInFixture
{
protected:
    // Fills an app with recognisable values: one HIS set, two LIS sets and a password in each
    // connect string that can be searched for. m_bUploadLis is left alone on purpose, so that a
    // round trip shows it apart from m_bUploadHis.
    void fill(CFerrowApp &app)
    {
        app.m_strHisConnect = QStringLiteral("DSN=his;UID=lab;PWD=hisSecret9");
        app.m_strHemoItemName = QStringLiteral("血流变");
        app.m_strHemoItemCode = QStringLiteral("XLB");
        app.m_strSedItemName = QStringLiteral("血沉");
        app.m_strSedItemCode = QStringLiteral("XC");
        app.m_strDeptName = QStringLiteral("检验科");
        app.m_strDeptCode = QStringLiteral("LAB");
        app.m_bUploadHis = 1;
        app.m_hisSets.push_back(GoldenSet());
        // The braces are ODBC quoting for a value that holds a semicolon. The password is
        // lis;Secret7 as a whole, and a reader that split at every semicolon would stop at lis.
        app.m_strLisConnect = QStringLiteral("Driver={X};Password={lis;Secret7}");
        app.m_strInstrumentName = QStringLiteral("粘度计");
        app.m_strInstrumentCode = QStringLiteral("INS");
        app.m_lisSets.push_back(GoldenSet());
        app.m_lisSets.push_back(GoldenSet());
    }

    // Undoes the protection that SettingsBytes puts on a connect string. A failure is recorded
    // with the error text but does not stop the test, which then goes on with whatever result
    // holds.
    static QString plain(const QString &connect)
    {
        QString result, error;
        EXPECT_TRUE(UnprotectConnectString(connect, result, error)) << error.toStdString();
        return result;
    }

    // The archive of an older version, written as the field table lays it out.
    static QByteArray olderFile(const QString &signature, qint32 version)
    {
        QByteArray bytes;
        CArchive ar(&bytes, &SiteLink::Registry());
        // The order of the fields is the format, and the qint32 casts fix the width of the
        // numbers. The last number before the sets is their count: 1 for the HIS, followed by one
        // set, and 0 for the LIS, followed by none.
        ar << signature << version << QStringLiteral("DSN=his;PWD=plain1") << QStringLiteral("血流变")
           << QStringLiteral("XLB") << qint32(1) << qint32(1);
        ar.WriteObject(GoldenSet().get());
        ar << QStringLiteral("DSN=lis") << QStringLiteral("粘度计") << QStringLiteral("INS") << qint32(1) << qint32(0);
        // The department stands at the tail from version 2 on, so a version 1 file simply ends
        // earlier and the reader has to go by the version number. Neither version holds a
        // sedimentation item.
        if (version > 1)
            ar << QStringLiteral("检验科") << QStringLiteral("LAB");
        ar.Flush();
        return bytes;
    }
};

TEST_F(FerrowSettings, RoundTripKeepsPasswordsProtected)
{
    CFerrowApp app;
    fill(app);
    const QByteArray bytes = app.SettingsBytes();
    // The bare Secret7 is searched for as well, so a password protected only up to its semicolon
    // would be noticed.
    for (const char *secret : {"hisSecret9", "lis;Secret7", "Secret7"})
        EXPECT_FALSE(bytes.contains(secret)) << secret;

    CFerrowApp back;
    ASSERT_TRUE(back.ReadSettings(bytes));
    EXPECT_EQ(plain(back.m_strHisConnect), app.m_strHisConnect);
    // Compared by the parsed value, which shows that the braces and the semicolon came through
    // protection and reading together.
    EXPECT_EQ(ConnectStringValue(plain(back.m_strLisConnect), QStringLiteral("Password")),
              QStringLiteral("lis;Secret7"));
    EXPECT_EQ(back.m_strSedItemCode, QStringLiteral("XC"));
    EXPECT_EQ(back.m_strDeptName, QStringLiteral("检验科"));
    EXPECT_EQ(back.m_bUploadHis, 1);
    EXPECT_EQ(back.m_bUploadLis, 0);
    ASSERT_EQ(back.m_hisSets.size(), 1u);
    ASSERT_EQ(back.m_lisSets.size(), 2u);
    EXPECT_EQ(back.m_lisSets[1]->m_nTestKind, 1);
    // Written again as read: the same bytes less the fresh protection.
    EXPECT_EQ(back.SettingsBytes().size(), bytes.size());
}

TEST_F(FerrowSettings, OlderAndForeignFiles)
{
    // Version 1: no department, no sedimentation item; a plain password still read.
    CFerrowApp v1;
    // The signature inside the file is all lower case, although the file on disk is named
    // Ferrow.config.
    ASSERT_TRUE(v1.ReadSettings(olderFile(QStringLiteral("ferrow.config"), 1)));
    EXPECT_EQ(plain(v1.m_strHisConnect), QStringLiteral("DSN=his;PWD=plain1"));
    EXPECT_EQ(v1.m_strHemoItemCode, QStringLiteral("XLB"));
    EXPECT_TRUE(v1.m_strDeptCode.isEmpty());
    EXPECT_TRUE(v1.m_strSedItemCode.isEmpty());
    ASSERT_EQ(v1.m_hisSets.size(), 1u);
    // The next write is version 3, its password protected.
    const QByteArray again = v1.SettingsBytes();
    EXPECT_FALSE(again.contains("plain1"));
    CArchive check(again, &SiteLink::Registry());
    QString signature;
    qint32 version = 0;
    // The version follows the signature in the stream, so the signature has to be read first even
    // though it is not checked here.
    check >> signature >> version;
    EXPECT_EQ(version, 3);

    CFerrowApp v2;
    ASSERT_TRUE(v2.ReadSettings(olderFile(QStringLiteral("ferrow.config"), 2)));
    EXPECT_EQ(v2.m_strDeptCode, QStringLiteral("LAB"));
    EXPECT_TRUE(v2.m_strSedItemName.isEmpty());

    // Another signature, case included: nothing read.
    for (const char *signature : {"Ferrow.config", "Gallin.config"}) {
        CFerrowApp other;
        // A foreign signature still returns true, so a true result does not prove that settings
        // were loaded; the empty fields do.
        EXPECT_TRUE(other.ReadSettings(olderFile(QString::fromLatin1(signature), 2)));
        EXPECT_TRUE(other.m_strHisConnect.isEmpty()) << signature;
        EXPECT_TRUE(other.m_hisSets.empty());
    }
}

TEST_F(FerrowSettings, AFileCutShortKeepsWhatWasReadWhole)
{
    CFerrowApp app;
    fill(app);
    const QByteArray bytes = app.SettingsBytes();
    // Cut inside the second LIS set: the HIS sets go, the first LIS set stays.
    const qsizetype secondLis = bytes.lastIndexOf(QByteArray("LAB_RESULT"));
    // lastIndexOf gives -1 when the table name is absent, and the cut would then mean nothing.
    ASSERT_GT(secondLis, 0);
    CFerrowApp cut;
    EXPECT_FALSE(cut.ReadSettings(bytes.left(secondLis)));
    EXPECT_TRUE(cut.m_hisSets.empty());
    EXPECT_EQ(cut.m_lisSets.size(), 1u);
    // The instrument code precedes the LIS sets and so lies before the cut; the department comes
    // after them and stays empty.
    EXPECT_EQ(cut.m_strInstrumentCode, QStringLiteral("INS"));
    EXPECT_TRUE(cut.m_strDeptCode.isEmpty());
}

TEST_F(FerrowSettings, TheModuleReadsAndWritesItsFileInTheSettingsFolder)
{
    CFerrowApp app;
    // InitInstance settles the path and reads the file there. With no file yet the sets stay
    // empty, and SaveSettings below relies on the path set here.
    app.InitInstance();
    EXPECT_EQ(app.m_strSettingsPath, CFerrowApp::SystemFolder() + QStringLiteral("Ferrow.config"));
    EXPECT_TRUE(app.m_hisSets.empty());
    fill(app);
    app.SaveSettings();
    const QByteArray stored = readFile(app.m_strSettingsPath);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("hisSecret9"));
    CFerrowApp loaded;
    loaded.InitInstance();
    EXPECT_EQ(loaded.m_strInstrumentName, QStringLiteral("粘度计"));
    EXPECT_EQ(plain(loaded.m_strHisConnect), app.m_strHisConnect);
    // The folder is not private to this app object, so a file left behind would be read by the
    // next InitInstance and break the check for empty sets above.
    QFile::remove(app.m_strSettingsPath);
}

} // namespace
