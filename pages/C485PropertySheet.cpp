/*
 * Builds the tabbed dialog from the units found on the bus and the model's flags, and governs
 * moving between its pages. A click on a tab arrives in OnTabChanged, which hands over to
 * SetActivePage: the page being left is exchanged first, and only if it agrees does the new one
 * become active and get initialised. m_active holds the page last accepted, so it can differ from
 * the tab widget's own index while a change is being decided. accept puts the same question to the
 * active page before closing.
 */
#include "pages/C485PropertySheet.h"

#include "analyser/CCmd485.h"
#include "model/CModelInfo.h"
#include "pages/C485AddMixPage.h"
#include "pages/C485CleanCapillaryPage.h"
#include "pages/C485CleanNeedlePage.h"
#include "pages/C485CleanPoolPage.h"
#include "pages/C485MotorPage.h"
#include "pages/C485PosPage.h"
#include "pages/C485PumpPage.h"
#include "pages/C485TestPage.h"
#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

C485PropertySheet::C485PropertySheet(CCmd485 &bus, QWidget *parent, int selectPage)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("C485PropertySheet"));
    setWindowTitle(QStringLiteral("选项"));
    m_tabs = new QTabWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(MakeOkCancelButtons(this));

    const CModelInfo &model = bus.Model();
    const bool motor = bus.MotorUnit() != nullptr;
    const bool pump = bus.PumpUnit() != nullptr;
    // The pages for positions, adding and mixing, and needle cleaning need both an autosampler
    // model and a motor unit.
    const bool tray = model.bAutoSampler && motor;
    // The order of these calls fixes the tab indices, and absent pages leave no gap: without the
    // test page, a motor page has index 0, so selectPage counts only the pages present.
    if (bus.TestUnit() && model.bConePlate)
        AddPage(m_pTestPage = new C485TestPage(bus));
    if (motor)
        AddPage(m_pMotorPage = new C485MotorPage(bus));
    if (pump)
        AddPage(m_pPumpPage = new C485PumpPage(bus));
    if (tray)
        AddPage(m_pPosPage = new C485PosPage(bus));
    if (tray)
        AddPage(m_pAddMixPage = new C485AddMixPage(bus));
    if (tray && model.bConePlate)
        AddPage(m_pCleanNeedlePage = new C485CleanNeedlePage(bus));
    if (pump && model.bConePlate)
        AddPage(m_pCleanPoolPage = new C485CleanPoolPage(bus));
    if (model.bCapillary)
        AddPage(m_pCleanCapillaryPage = new C485CleanCapillaryPage(bus));

    // An index out of range is clamped: with three pages, 7 selects page 2 and -4 selects page 0.
    // Without pages it stays -1.
    m_active = m_pages.isEmpty() ? -1 : qBound(0, selectPage, int(m_pages.size()) - 1);
    if (m_active >= 0) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_active);
    }
    // Connected last, because adding the first tab already emits currentChanged, which would
    // initialise a page before the sheet is shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, &C485PropertySheet::OnTabChanged);
}

C485PropertySheet::~C485PropertySheet() = default;

void C485PropertySheet::AddPage(C485PropertyPage *page)
{
    // The controls now, so the sheet opens at the size of its largest page; a page
    // talks to its unit only once it is shown.
    page->EnsureBuilt();
    // The list and the tabs grow together, so a tab index is also an index into m_pages.
    m_pages.append(page);
    m_tabs->addTab(page, page->Caption());
}

QList<C485PropertyPage *> C485PropertySheet::Pages() const
{
    return m_pages;
}

C485PropertyPage *C485PropertySheet::GetActivePage() const
{
    return m_active >= 0 ? m_pages.at(m_active) : nullptr;
}

void C485PropertySheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Tab changes initialise their page in SetActivePage; the page selected at the start gets its
    // turn here. Showing the sheet again does nothing more.
    if (C485PropertyPage *page = GetActivePage())
        page->EnsureCreated();
}

bool C485PropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return false;
    // Selecting the page already active skips the exchange.
    if (index != m_active && m_active >= 0 && !m_pages.at(m_active)->OnKillActive())
        return false;
    m_active = index;
    {
        // With signals blocked, moving the tab does not call back into OnTabChanged.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_pages.at(index)->EnsureCreated();
    return true;
}

void C485PropertySheet::OnTabChanged(int index)
{
    const int previous = m_active;
    if (!SetActivePage(index)) {
        // The page shown refused an entry: its tab stays selected.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(previous);
    }
}

void C485PropertySheet::accept()
{
    // Checking the active page is enough: the others were exchanged when they were left, or were
    // never shown.
    if (C485PropertyPage *page = GetActivePage(); page && !page->OnKillActive())
        return;
    QDialog::accept();
}
