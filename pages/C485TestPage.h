#pragma once

#include "pages/C485PropertyPage.h"

// "测试组件": the test unit's identity and the cutting disc run by hand with a chosen
// drive force (a page value only, stored in no block).
class C485TestPage : public C485PropertyPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 228;
    enum : int { IDC_FORCE = 1174, IDC_RUN = 1175, IDC_STOP = 1176 };

    explicit C485TestPage(CCmd485 &bus);

    void OnRunDisc();
    void OnStopDisc();

    qint32 m_nForce = 1000;

protected:
    void BuildControls() override;
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange &dx) override;

private:
    void SendDisc(bool on);
};
