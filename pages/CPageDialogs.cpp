/*
 * Opens the calibration, test and control dialogs on behalf of the document. Each call fetches the
 * current document, gives up quietly when something it requires is missing, builds the dialog from
 * the document's command, calibration and the operator's level where needed, and runs it modally
 * through PageHost. The two calls that return a bool report whether the dialog was accepted, and
 * false also when it could not be opened.
 */
#include "pages/CPageDialogs.h"

#include "document/CHemraDoc.h"
#include "document/IDocumentHost.h"
#include "model/ModelTable.h"
#include "pages/CCaliPage.h"
#include "pages/CCalibrateCapillaryDlg.h"
#include "pages/CManuTestDlg.h"
#include "pages/CPlasmCaliPage.h"
#include "pages/CPlasmVerifyDlg.h"
#include "pages/CRepeatPage.h"
#include "pages/CStableTestDlg.h"
#include "pages/CVerifyDlg.h"
#include "pages/IPageHost.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLoggingCategory>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcPages, "hemra.pages")

void NotBuilt(const char *what)
{
    qCInfo(lcPages) << what << "is not part of this build";
}
} // namespace

bool CPageDialogs::RunCalibrationSheet()
{
    CHemraDoc *doc = CHemraDoc::instance();
    // The calibration is required here but the command object is not: the sheet also opens with a
    // null pCmd.
    if (!doc || !doc->pCalibration)
        return false;
    QDialog sheet(PageHost::MainWindow());
    sheet.setWindowTitle(QStringLiteral("标定"));
    auto *tabs = new QTabWidget(&sheet);
    CCaliPage *cali = nullptr;
    if (GetCurrentModel()->bConePlate) {
        cali = new CCaliPage(doc, doc->pCmd.get(), doc->pCalibration.get(), PageHost::CurrentLevel());
        // addTab hands the page to the tab widget, which belongs to the sheet, so pages made
        // without a parent are deleted when the sheet goes out of scope.
        tabs->addTab(cali, cali->windowTitle());
        auto *repeat = new CRepeatPage(doc->pCmd.get(), doc->pCalibration.get(), nullptr, PageHost::CurrentLevel());
        tabs->addTab(repeat, repeat->windowTitle());
    }
    CPlasmCaliPage *plasma = nullptr;
    if (GetCurrentModel()->bCapillary) {
        plasma = new CPlasmCaliPage(doc, doc->pCmd.get(), doc->pCalibration.get(), PageHost::CurrentLevel());
        // With a cone-plate cell the capillary page goes in at 1 and pushes the repeat page to 2;
        // without one it is the first tab at 0.
        tabs->insertTab(cali ? 1 : 0, plasma, plasma->windowTitle());
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // A page the model lacks counts as applied. The pages are asked in turn: if the first refuses,
    // the second is not asked, and any refusal keeps the sheet open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, [&] {
        if ((!cali || cali->OnApply()) && (!plasma || plasma->OnApply()))
            sheet.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    auto *layout = new QVBoxLayout(&sheet);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    return PageHost::RunModal(sheet) == QDialog::Accepted;
}

void CPageDialogs::RunManualTest()
{
    CHemraDoc *doc = CHemraDoc::instance();
    if (!doc)
        return;
    IDocumentHost &host = doc->Host();
    // The date is read when the dialog asks for a record, not when it opens, so a save after
    // midnight goes to the new day.
    CManuTestDlg dialog(
        doc, doc->pCmd.get(), doc->pCalibration.get(),
        [&host](int serial) { return host.GetTestRecord(serial, QDate::currentDate(), true); },
        PageHost::MainWindow());
    PageHost::RunModal(dialog);
}

void CPageDialogs::RunSystemCheck()
{
    CHemraDoc *doc = CHemraDoc::instance();
    if (!doc)
        return;
    // The page that is a tab of the calibration sheet runs here in a sheet of its own. Just the
    // document is checked; the other pointers are passed on as they are.
    CRepeatPage::RunSheet(
        new CRepeatPage(doc->pCmd.get(), doc->pCalibration.get(), nullptr, PageHost::CurrentLevel()),
        PageHost::MainWindow());
}

void CPageDialogs::RunWholeBloodControl()
{
    CHemraDoc *doc = CHemraDoc::instance();
    if (!doc || !doc->pCmd || !doc->pCalibration)
        return;
    CVerifyDlg dialog(doc, doc->pCmd.get(), doc->pCalibration.get(), PageHost::CurrentLevel(), PageHost::MainWindow());
    PageHost::RunModal(dialog);
}

void CPageDialogs::RunPlasmaControl()
{
    CHemraDoc *doc = CHemraDoc::instance();
    if (!doc || !doc->pCmd || !doc->pCalibration)
        return;
    CPlasmVerifyDlg dialog(doc, doc->pCmd.get(), doc->pCalibration.get(), PageHost::CurrentLevel(),
                           PageHost::MainWindow());
    PageHost::RunModal(dialog);
}

bool CPageDialogs::RunCapillaryCalibration()
{
    CHemraDoc *doc = CHemraDoc::instance();
    if (!doc || !doc->pCmd || !doc->pCalibration)
        return false;
    CCalibrateCapillaryDlg dialog(doc, doc->pCmd.get(), doc->pCalibration.get(), PageHost::CurrentLevel(),
                                  PageHost::MainWindow());
    // The dialog ends with OK through its save button, so true means that the map was written.
    return PageHost::RunModal(dialog) == QDialog::Accepted;
}

void CPageDialogs::RunSteadyState()
{
    CHemraDoc *doc = CHemraDoc::instance();
    if (!doc)
        return;
    CStableTestDlg dialog(doc, doc->pCmd.get(), doc->pCalibration.get(), PageHost::MainWindow());
    PageHost::RunModal(dialog);
}
