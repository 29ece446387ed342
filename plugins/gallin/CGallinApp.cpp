/*
 * Stores and loads the plug-in's settings as one archive stream. The stream has no field names, so
 * the loading half of Serialize must read exactly in the order in which the storing half writes.
 * The version number decides whether the department fields at the end are read.
 */
#include "plugins/gallin/CGallinApp.h"

#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"

namespace Gallin {

namespace {

const QString kSignature = QStringLiteral("Gallin.config");
constexpr qint32 kVersion = 2;

} // namespace

const CClassRegistry &SettingsRegistry()
{
    // Built on the first call and kept until the process ends, so references to it stay valid.
    static const CClassRegistry *registry = [] {
        auto *r = new CClassRegistry;
        SiteLink::RegisterClasses(*r, false);
        return r;
    }();
    return *registry;
}

const CClassRegistry &CGallinApp::Registry() const
{
    return SettingsRegistry();
}

void CGallinApp::InitInstance()
{
    LoadSettings(QStringLiteral("Gallin.config"));
}

void CGallinApp::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        // Every set goes out in Gallin's form, new ones made by the shared pages too.
        for (const auto *sets : {&m_hisSets, &m_lisSets})
            for (const auto &set : *sets)
                set->m_bWithTestKind = false;
        // These two texts, filled by ProtectedConnects, are written in place of the connection
        // members.
        QString his, lis;
        ProtectedConnects(his, lis);
        ar << kSignature << kVersion << his << m_strItemName << m_strItemCode << m_bUploadHis;
        SiteLink::WriteBindSets(ar, m_hisSets);
        ar << lis << m_strInstrumentName << m_strInstrumentCode << m_bUploadLis;
        SiteLink::WriteBindSets(ar, m_lisSets);
        ar << m_strDeptName << m_strDeptCode;
        return;
    }
    QString signature;
    ar >> signature;
    // A stream with another signature leaves every setting as it was.
    if (signature != kSignature)
        return;
    qint32 version = 0;
    ar >> version >> m_strHisConnect >> m_strItemName >> m_strItemCode >> m_bUploadHis;
    // Read into a local list first, so m_hisSets is replaced only once the whole list has arrived.
    SiteLink::BindSets his;
    SiteLink::ReadBindSets(ar, his);
    m_hisSets = std::move(his);
    ar >> m_strLisConnect >> m_strInstrumentName >> m_strInstrumentCode >> m_bUploadLis;
    m_lisSets.clear();
    SiteLink::ReadBindSets(ar, m_lisSets);
    // A version 1 stream ends after the LIS sets; reading on would run past its end. The
    // department members then keep their values.
    if (version > 1)
        ar >> m_strDeptName >> m_strDeptCode;
}

} // namespace Gallin
