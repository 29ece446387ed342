#pragma once

#include "app/CSettingsPage.h"

class CSettingsStore;
class QCheckBox;
class QLineEdit;

// The user-information page: the hospital or company printed on reports, and whether
// curves are printed with their reference curves (the application's copy is changed
// together with the setting).
class CUserInfoPage : public CSettingsPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 171;
    static constexpr int IDC_COMPANY = 1015;
    static constexpr int IDC_DRAW_NORMAL = 1144;

    CUserInfoPage(CSettingsStore &settings, bool &bDrawNormal, QWidget *parent = nullptr);

    QLineEdit *companyEdit() const { return m_company; }
    QCheckBox *drawNormalCheck() const { return m_drawNormal; }

    void OnOK() override;

    QString strCompany;

private:
    CSettingsStore &m_settings;
    bool &m_bDrawNormal;
    QLineEdit *m_company = nullptr;
    QCheckBox *m_drawNormal = nullptr;
};
