/*
 * Forwards the document's screen requests; the caller owns the returned batch dialog.
 */
#include "screens/CScreenServices.h"

#include "screens/CGroupInputDlg.h"
#include "screens/CLiquidAlarmDlg.h"

void CScreenServices::ShowLiquidAlarm()
{
    ::ShowLiquidAlarm();
}

std::unique_ptr<IGroupInputDlg> CScreenServices::NewGroupInputDlg()
{
    return std::make_unique<CGroupInputDlg>();
}
