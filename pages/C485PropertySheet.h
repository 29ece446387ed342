#pragma once

#include <QDialog>
#include <QList>

class C485AddMixPage;
class C485CleanCapillaryPage;
class C485CleanNeedlePage;
class C485CleanPoolPage;
class C485MotorPage;
class C485PosPage;
class C485PropertyPage;
class C485PumpPage;
class C485TestPage;
class CCmd485;
class QTabWidget;

// The service sheet "选项": one page per unit function, only for the units the connected
// model has. Constructing it sends nothing; a page talks to its unit once it is shown.
// Leaving a page or OK runs the page's exchange and stays on the page when it refuses an
// entry. Saving or restoring the blocks is the caller's (CCmd485::ServiceSettings).
class C485PropertySheet : public QDialog
{
    Q_OBJECT

public:
    C485PropertySheet(CCmd485 &bus, QWidget *parent = nullptr, int selectPage = 0);
    ~C485PropertySheet() override;

    // The pages in the order they were added.
    QList<C485PropertyPage *> Pages() const;
    C485PropertyPage *GetActivePage() const;
    // Shows another page as a click on its tab does; false when the page shown refused
    // to be left.
    bool SetActivePage(int index);
    QTabWidget *Tabs() const { return m_tabs; }

    // Null when the model lacks the page's unit.
    C485TestPage *m_pTestPage = nullptr;
    C485MotorPage *m_pMotorPage = nullptr;
    C485PumpPage *m_pPumpPage = nullptr;
    C485PosPage *m_pPosPage = nullptr;
    C485AddMixPage *m_pAddMixPage = nullptr;
    C485CleanNeedlePage *m_pCleanNeedlePage = nullptr;
    C485CleanPoolPage *m_pCleanPoolPage = nullptr;
    C485CleanCapillaryPage *m_pCleanCapillaryPage = nullptr;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AddPage(C485PropertyPage *page);
    void OnTabChanged(int index);

    QTabWidget *m_tabs = nullptr;
    QList<C485PropertyPage *> m_pages;
    int m_active = -1;
};
