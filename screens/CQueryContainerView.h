#pragma once

#include "document/IDocumentView.h"
#include "platform/ICommandTarget.h"

#include <QPointer>
#include <QWidget>

class CHemraDoc;
class CQueryResultView;
class CQueryView;
class QStackedWidget;
class QToolBar;

// The search pane's view: its tool bar ("新建" shows the criteria form, "查询结果" the
// result list), the form and the list in one place, and under the list the strip with the
// number of records found. Hint 7 shows the list, hint 9 the form. GUI thread only.
class CQueryContainerView : public QWidget, public IDocumentView, public ICommandTarget
{
    Q_OBJECT

public:
    static constexpr int ID_SHOW_FORM = 32777;
    static constexpr int ID_SHOW_LIST = 32778;
    static constexpr int kStripHeight = 20;

    explicit CQueryContainerView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CQueryContainerView() override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

    CQueryView *Form() const { return m_form; }
    CQueryResultView *List() const { return m_list; }
    QToolBar *ToolBar() const { return m_toolBar; }
    bool IsListShown() const;
    // The strip's text.
    QString CountText() const;

public slots:
    void OnInitialUpdate();

private:
    QPointer<CHemraDoc> m_doc;
    QToolBar *m_toolBar;
    QStackedWidget *m_stack;
    CQueryView *m_form;
    CQueryResultView *m_list;
    QWidget *m_strip;
};
