/*
 * Edits two settings in widgets and writes them only in OnOK, so a cancelled sheet leaves store
 * and application as they were. The company name is read from the store, while the check box
 * starts from the caller's flag.
 */
#include "app/CUserInfoPage.h"

#include "model/AppSettings.h"
#include "platform/CSettingsStore.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// bDrawNormal is kept as a reference, as is the store, so both must outlive the page.
CUserInfoPage::CUserInfoPage(CSettingsStore &settings, bool &bDrawNormal, QWidget *parent)
    : CSettingsPage(parent), m_settings(settings), m_bDrawNormal(bDrawNormal)
{
    strCompany = settings.GetProfileString(AppSettings::kSettings, AppSettings::kCompany);

    m_company = new QLineEdit(strCompany, this);
    m_company->setObjectName(QStringLiteral("IDC_COMPANY"));
    m_drawNormal = new QCheckBox(QStringLiteral("打印曲线时打印参考曲线"), this);
    m_drawNormal->setObjectName(QStringLiteral("IDC_DRAW_NORMAL"));
    m_drawNormal->setChecked(bDrawNormal);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("单位名称"), this), 0, 0);
    layout->addWidget(m_company, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("单位名称将出现在报告单上"), this), 1, 1);
    layout->addWidget(m_drawNormal, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);
}

void CUserInfoPage::OnOK()
{
    strCompany = m_company->text();
    // Assigns through the reference, so the caller's flag changes at once, without rereading the
    // store.
    m_bDrawNormal = m_drawNormal->isChecked();
    m_settings.WriteProfileString(AppSettings::kSettings, AppSettings::kCompany, strCompany);
    m_settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kDrawNormal, m_bDrawNormal ? 1 : 0);
}
