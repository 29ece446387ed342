#pragma once

#include "document/IScreenServices.h"

// The screens' side of the document's IScreenServices: the liquid-level alert and the
// batch entry dialog. The application hands one to the document (SetScreenServices).
class CScreenServices : public IScreenServices
{
public:
    void ShowLiquidAlarm() override;
    std::unique_ptr<IGroupInputDlg> NewGroupInputDlg() override;
};
