// The application's side of the print templates: the library, the host the templates
// read the settings and main window through, record printing and the list reports.
#include "app/CHemraApp.h"

#include "app/CMainFrame.h"

#include "model/AppSettings.h"
#include "templates/CPTDoc.h"
#include "templates/CPTDocTemplate.h"
#include "templates/CPTFrame.h"
#include "templates/ListReport.h"
#include "templates/TemplateClasses.h"
#include "templates/TemplateHost.h"

#include <QMainWindow>
#include <optional>

namespace {

// Every answer is read from the application at the moment of the call through the held reference,
// so nothing is cached here and a template that asks again sees changed settings or a main window
// made since. The application must outlive this object.
class AppTemplateHost : public TemplateHost
{
public:
    explicit AppTemplateHost(CHemraApp &app) : m_app(app) {}

    QString ProgramFolder() const override { return m_app.strProgramFolder; }
    QString CompanyName() const override
    {
        return m_app.Settings().GetProfileString(AppSettings::kSettings, AppSettings::kCompany);
    }
    bool DrawNormal() const override { return m_app.bDrawNormal; }
    QWidget *MainWindow() const override { return m_app.MainWindow(); }
    QString MainWindowTitle() const override
    {
        // strTitle stands in while there is no main window, so a caller gets a title in either
        // state.
        return m_app.MainWindow() ? m_app.MainWindow()->windowTitle() : m_app.strTitle;
    }
    void TemplateListChanged() override { emit m_app.TemplateListChanged(); }

private:
    CHemraApp &m_app;
};

} // namespace

void CHemraApp::CreateTemplateLibrary()
{
    RegisterTemplateClasses();
    m_templateHost = std::make_unique<AppTemplateHost>(*this);
    // The host is installed before the library below is built and refreshed, so template code that
    // runs from there on can already reach it. A raw pointer is passed; m_templateHost remains the
    // owner.
    TemplateHost::setInstance(m_templateHost.get());
    m_templates = std::make_unique<CPTDocTemplate>(strProgramFolder);
    m_templates->RefreshTemplateList();
    m_templates->InitDefaultTemplateName(strReportStyle);
    m_templates->SetDesignerOpener([this](const QString &path) { OpenDesigner(path); });
}

// The cast is unchecked, so m_designer may hold nothing but a CPTFrame or null. OpenDesigner keeps
// to that.
CPTFrame *CHemraApp::Designer() const
{
    return static_cast<CPTFrame *>(m_designer.data());
}

void CHemraApp::OpenDesigner(const QString &path)
{
    // One designer at a time: the open one closes first, asking to save its changes. A new
    // template keeps the page settings of the one the designer showed, as one designer
    // document would.
    std::optional<CPTDoc::PageSettings> lastPage;
    if (CPTFrame *open = Designer()) {
        // The settings are copied out before close(), because the frame is marked to delete itself
        // on closing and its document cannot be asked afterwards.
        lastPage = open->Document()->GetPageSettings();
        // A refused close keeps the old designer open, and the requested path is then not opened.
        if (!open->close())
            return;
    }
    auto *frame = new CPTFrame(path, m_templates.get());
    if (!frame->IsOpen()) {
        // The frame was never shown and has no delete-on-close attribute yet, so it has to be
        // deleted by hand. m_designer is assigned further down and does not see this frame.
        delete frame;
        return;
    }
    // An empty path means a new template. One opened from a path keeps its own page settings. The
    // view is initialised again because the page changed after the frame was built.
    if (path.isEmpty() && lastPage) {
        frame->Document()->SetPageSettings(*lastPage);
        frame->View()->OnInitialUpdate();
    }
    frame->setAttribute(Qt::WA_DeleteOnClose);
    m_designer = frame;
    if (m_pMainWnd && m_pMainWnd->isMaximized())
        frame->showMaximized();
    else
        frame->show();
    frame->activateWindow();
}

QStringList CHemraApp::TemplateNames() const
{
    return m_templates ? m_templates->Names() : QStringList();
}

int CHemraApp::PrintRecords(CHemraRecordset *recordset, bool currentOnly, const PrintAdvance &advance)
{
    return m_templates ? ::PrintRecords(*m_templates, recordset, currentOnly, advance) : 0;
}

bool CHemraApp::SerializeReportColumns(QStringList &columns, bool store)
{
    return ::SerializeReportColumns(strProgramFolder, columns, store);
}

void CHemraApp::OnChooseTemplate()
{
    if (m_templates)
        m_templates->ChooseDefaultTemplate(MainWindow(), [this](QDialog &dialog) { return RunModal(dialog); });
}

// Returns 0 without a data database. The stored columns are loaded first (store is false) and
// passed on with the company name as it stands in the settings now.
int CHemraApp::PrintListReport(int command, const QString &sql, const QList<DaoValue> &params, QDate from, QDate to)
{
    if (!pDataDb)
        return 0;
    QStringList columns;
    SerializeReportColumns(columns, false);
    return ::PrintListReport(command, *pDataDb, sql, params, from, to, columns,
                             m_settings.GetProfileString(AppSettings::kSettings, AppSettings::kCompany));
}
