/*
 * Switches the search pane between its criteria form and its result list. Tool bar actions and
 * document hints both end in OnCommand, which picks the page of the stack and repaints the count
 * strip. The strip keeps no number of its own: it asks the container for the text whenever it
 * paints, so an update is enough to refresh it.
 */
#include "screens/CQueryContainerView.h"

#include "document/CHemraDoc.h"
#include "screens/CQueryResultView.h"
#include "screens/CQueryView.h"
#include "widgets/ViewFactory.h"

#include <QAction>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Under the list: an etched line and the number of records found.
class CountStrip : public QWidget
{
public:
    // The owner is kept apart from the parent because the strip sits in the list page, not
    // directly in the container.
    CountStrip(CQueryContainerView *owner, QWidget *parent) : QWidget(parent), m_owner(owner)
    {
        setFixedHeight(CQueryContainerView::kStripHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 0, width(), 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 1, width(), 1);
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::ButtonText));
        // Calls CountText at each paint, which reads the row count from the list; m_list must
        // therefore exist before the strip is first painted.
        painter.drawText(QRect(5, 4, width() - 5, height() - 4), Qt::AlignLeft | Qt::AlignTop, m_owner->CountText());
    }

private:
    CQueryContainerView *m_owner;
};

} // namespace

CQueryContainerView::CQueryContainerView(QWidget *parent, CHemraDoc *doc)
    : QWidget(parent), m_doc(doc ? doc : CHemraDoc::instance())
{
    m_toolBar = ViewFactory::MakeViewToolBar(this);
    const struct
    {
        int id;
        QStyle::StandardPixmap icon;
        const char *text;
    } buttons[] = {
        {ID_SHOW_FORM, QStyle::SP_FileDialogNewFolder, "新建"},
        {ID_SHOW_LIST, QStyle::SP_FileDialogDetailedView, "查询结果"},
    };
    for (const auto &b : buttons) {
        QAction *action = m_toolBar->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.text));
        action->setData(b.id);
        // The lambda needs its own copy of the id: b refers to a local array that is gone when the
        // action is triggered.
        const int id = b.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }

    m_stack = new QStackedWidget(this);
    m_form = new CQueryView(m_stack, m_doc);
    ViewFactory::SetId(m_form, ID_SHOW_FORM);
    auto *listPage = new QWidget(m_stack);
    m_list = new CQueryResultView(listPage, m_doc);
    ViewFactory::SetId(m_list, ID_SHOW_LIST);
    m_strip = new CountStrip(this, listPage);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(m_list, 1);
    listLayout->addWidget(m_strip);
    // The order fixes the indexes: 0 is the form, 1 the list page. IsListShown and OnCommand
    // depend on it.
    m_stack->addWidget(m_form);
    m_stack->addWidget(listPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_stack, 1);
    // qOverload<> selects the update() without arguments among its overloads.
    connect(m_list, &CQueryResultView::countChanged, m_strip, qOverload<>(&QWidget::update));
    if (m_doc)
        m_doc->AddView(this);
}

CQueryContainerView::~CQueryContainerView()
{
    // m_doc is a QPointer, so it is null here if the document was destroyed first.
    if (m_doc)
        m_doc->RemoveView(this);
}

// Only the form is passed the initial update; the list isn't told from here.
void CQueryContainerView::OnInitialUpdate()
{
    m_form->OnInitialUpdate();
}

bool CQueryContainerView::IsListShown() const
{
    return m_stack->currentIndex() == 1;
}

QString CQueryContainerView::CountText() const
{
    return QStringLiteral("共 %1 条记录").arg(m_list->RowCount());
}

// Uses the same path as the tool bar, so a hint and a click have the same effect.
void CQueryContainerView::OnUpdate(IDocumentView *, int hint, void *)
{
    if (hint == CHemraDoc::HINT_QUERY_REPLACED)
        OnCommand(ID_SHOW_LIST);
    else if (hint == CHemraDoc::HINT_SHOW_QUERY)
        OnCommand(ID_SHOW_FORM);
}

// False means the id isn't one of the two handled here, and nothing has changed. Showing the page
// already shown is harmless and still returns true.
bool CQueryContainerView::OnCommand(int id)
{
    if (id != ID_SHOW_FORM && id != ID_SHOW_LIST)
        return false;
    m_stack->setCurrentIndex(id == ID_SHOW_LIST ? 1 : 0);
    m_strip->update();
    return true;
}

// Both commands stay enabled whichever page is shown.
bool CQueryContainerView::OnUpdateCommand(int id, CommandState &state)
{
    if (id != ID_SHOW_FORM && id != ID_SHOW_LIST)
        return false;
    state.enabled = true;
    return true;
}
