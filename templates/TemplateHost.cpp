/*
 * Gives the default answers to what the templates ask of the application and keeps the one host
 * that instance() hands out. The company name and chart setting are asked of the settings store at
 * each call and not kept here.
 */
#include "templates/TemplateHost.h"

#include "model/AppSettings.h"
#include "platform/CSettingsStore.h"
#include "platform/ProgramFolder.h"

#include <QCoreApplication>

namespace {
TemplateHost *g_host = nullptr;
}

TemplateHost::~TemplateHost() = default;

QString TemplateHost::ProgramFolder() const
{
    // Without the leading :: the method would call itself without end.
    return ::ProgramFolder();
}

QString TemplateHost::CompanyName() const
{
    return CSettingsStore(CSettingsStore::kWorkstation)
        .GetProfileString(AppSettings::kSettings, AppSettings::kCompany);
}

bool TemplateHost::DrawNormal() const
{
    return CSettingsStore(CSettingsStore::kWorkstation)
               .GetProfileInt(AppSettings::kSettings, AppSettings::kDrawNormal, AppSettings::kDrawNormalDefault)
           != 0;
}

QString TemplateHost::MainWindowTitle() const
{
    return QCoreApplication::applicationName();
}

TemplateHost &TemplateHost::instance()
{
    static TemplateHost fallback;
    return g_host ? *g_host : fallback;
}

// Does not take ownership, so the host must outlive its use; null brings the default host back.
void TemplateHost::setInstance(TemplateHost *host)
{
    g_host = host;
}

QString DefaultCompanyName()
{
    return QStringLiteral("血液流变检测报告");
}
