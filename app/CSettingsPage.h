#pragma once

#include <QWidget>

// A page of the settings sheet "设置". OnOK runs when the sheet is accepted; a cancelled
// sheet calls nothing, so a page writes its values only in OnOK.
class CSettingsPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual void OnOK() = 0;
};
