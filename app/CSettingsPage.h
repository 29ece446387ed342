#pragma once

#include <QWidget>

// A page of a settings sheet. OnOK runs when the sheet is accepted or applied, after every
// page's OnValidate passed; a cancelled sheet calls OnCancel, so a page writes its values
// only in OnOK. A page emits changed() when the operator edits it (enables Apply).
class CSettingsPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    // False keeps the sheet open on this page (the page has told the operator why).
    virtual bool OnValidate() { return true; }
    virtual void OnOK() = 0;
    virtual void OnCancel() {}

signals:
    void changed();
};
