#pragma once

#include <QString>

class QWidget;

// What the templates need of the application, filled in by it: the program folder, the
// company name and chart setting the objects read at every draw, the main window that
// printing disables, and its title. The default reads the workstation's settings store
// and the platform's program folder and has no main window.
class TemplateHost
{
public:
    virtual ~TemplateHost();

    virtual QString ProgramFolder() const;
    // Settings "Company", empty when unset.
    virtual QString CompanyName() const;
    // Settings "DrawNormal".
    virtual bool DrawNormal() const;
    virtual QWidget *MainWindow() const { return nullptr; }
    virtual QString MainWindowTitle() const;
    // The main window's report-style boxes are refilled after the library is rescanned.
    virtual void TemplateListChanged() {}

    // The host of the run: the default until the application installs its own.
    static TemplateHost &instance();
    static void setInstance(TemplateHost *host);
};

// The company text printed when the settings name none.
QString DefaultCompanyName();
