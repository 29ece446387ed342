#pragma once

#include <memory>

class IGroupInputDlg;

// What the document and the command layer need of the operator screens; the application
// fills it once the screens exist. UI thread only.
class IScreenServices
{
public:
    virtual ~IScreenServices() = default;
    // Opens the non-modal liquid-level alarm popup ("液面警告") unless one is open, and
    // returns at once.
    virtual void ShowLiquidAlarm() = 0;
    // A new batch entry dialog, with no parent.
    virtual std::unique_ptr<IGroupInputDlg> NewGroupInputDlg() = 0;
};
