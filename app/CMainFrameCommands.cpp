// The main frame's commands and their routing, the central view, the timers, the messages
// to its window handle, and the owner and peer messages.
#include "app/CMainFrame.h"

#include "app/CDockingViewBar.h"
#include "app/CHemraApp.h"
#include "app/CPeerLink.h"
#include "app/IFrameDocument.h"
#include "model/AppSettings.h"
#include "model/ModelTable.h"
#include "platform/CMessageEvent.h"
#include "platform/DriverModule.h"
#include "platform/NumberText.h"
#include "platformgui/LockKeys.h"
#include "widgets/ViewFactory.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

Q_DECLARE_LOGGING_CATEGORY(lcPeers)

namespace {

// Messages to the frame's window handle.
constexpr UINT WM_RESUME_QUEUE = 0x510;
// event() answers this one with a full UpdateCommandUI pass and, unlike for the other messages,
// sets no result.
constexpr UINT WM_IDLEUPDATECMDUI = 0x363;

// These names go to ViewFactory::Create and are compared with ViewFactory::ClassOf, so they must
// match the registered names exactly. With a name that is not registered, CreateView returns null.
const QString kTestGridView = QStringLiteral("CTestGridView");
const QString kTestContainView = QStringLiteral("CTestContainView");
const QString kStringGridView = QStringLiteral("CStringGridView");
const QString kQCView = QStringLiteral("CQCView");

// The view of a pane that holds the keyboard focus inside the frame: it comes before the
// central view, as the view an operator clicked last (the result list's print prints its
// selected rows). Null when the focus is elsewhere or in the central view.
ICommandTarget *FocusedPaneView(QWidget *frame, QWidget *centralView)
{
    // Climbs from the focus widget and remembers the innermost command target, but hands it out
    // only once the climb reaches the frame. A parent chain that ends without meeting the frame
    // gives null.
    ICommandTarget *target = nullptr;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == centralView)
            return nullptr;
        if (w == frame)
            return target;
        if (!target)
            target = dynamic_cast<ICommandTarget *>(w);
    }
    return nullptr;
}

} // namespace

// ---- the central view --------------------------------------------------------------

QWidget *CMainFrame::CreateView(const QString &className, int id)
{
    // A view is reused only when both id and class match. It is then returned as it stands,
    // without a second initial update.
    if (QWidget *old = centralWidget(); old && ViewFactory::IdOf(old) == id) {
        if (ViewFactory::ClassOf(old) == className)
            return old;
        // The caller may be running inside the old view: it goes once control is back.
        takeCentralWidget();
        // deleteLater acts only when control is back in the event loop, so the detached view is
        // hidden to keep it off the screen until then.
        old->hide();
        old->deleteLater();
        // The QPointer clears itself only at the actual deletion. Without this reset, commands
        // routed before that would still reach the outgoing view.
        m_activeView = nullptr;
    }
    // The old view of this id is already gone from the central area here. If the class is not
    // registered, the area stays empty and ActiveView() is null.
    QWidget *view = ViewFactory::Create(className, this, id);
    if (!view)
        return nullptr;
    setCentralWidget(view);
    // Set before the initial update, so that a command routed during that update already finds the
    // new view.
    m_activeView = view;
    ViewFactory::SendInitialUpdate(view);
    return view;
}

// ---- routing -----------------------------------------------------------------------

bool CMainFrame::RouteCommand(int id)
{
    // The first target to return true ends the search, so a pane with the focus can take a command
    // that the central view also knows.
    if (auto *pane = FocusedPaneView(this, m_activeView); pane && pane->OnCommand(id))
        return true;
    if (auto *view = dynamic_cast<ICommandTarget *>(m_activeView.data()); view && view->OnCommand(id))
        return true;
    if (m_document && m_document->OnCommand(id))
        return true;
    return OnCommand(id);
}

// Asks in the same order as RouteCommand, so an action shows the state given by the target that
// would carry it out. A new target must be added to both at the same place.
CommandState CMainFrame::RouteUpdate(int id)
{
    CommandState state;
    if (auto *pane = FocusedPaneView(this, m_activeView); pane && pane->OnUpdateCommand(id, state))
        return state;
    if (auto *view = dynamic_cast<ICommandTarget *>(m_activeView.data()); view && view->OnUpdateCommand(id, state))
        return state;
    if (m_document && m_document->OnUpdateCommand(id, state))
        return state;
    if (OnUpdateCommand(id, state))
        return state;
    // Reached only for ids that the frame's OnUpdateCommand declines. An id handled there must ask
    // the application itself, as ID_BURN_IN does.
    if (CHemraApp::HandlesCommand(id)) {
        state.enabled = m_app.IsCommandEnabled(id);
        state.checked = m_app.IsCommandChecked(id);
        return state;
    }
    // A command nobody handles yet is shown greyed.
    state.enabled = false;
    return state;
}

void CMainFrame::UpdateCommandUI()
{
    // Every command action of the run: the frame's and those the application made.
    const QHash<int, QAction *> &actions = m_app.CommandActions();
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        const CommandState state = RouteUpdate(it.key());
        it.value()->setEnabled(state.enabled);
        // setChecked emits toggled() but not triggered(), so a refresh does not set off a command
        // connected to triggered().
        if (it.value()->isCheckable())
            it.value()->setChecked(state.checked);
        // The steady-state measurement is offered from level 2000 on only.
        if (it.key() == ID_STEADY_STATE)
            it.value()->setVisible(m_app.CurrentLevel() >= 2000);
    }
    UpdateIndicators();
}

// True means that the id belongs to the frame, not that the work succeeded: a pane command that
// changes nothing still returns true, and the routing ends.
bool CMainFrame::OnCommand(int id)
{
    switch (id) {
    case ID_VIEW_TASKS:
    case ID_VIEW_SEARCH:
    case ID_VIEW_QC:
        OnPaneCommand(id);
        return true;
    case ID_VIEW_ENTRY:
        OnEntry();
        return true;
    case ID_VIEW_GRID:
    case ID_VIEW_GRAPHIC:
        OnSwitchLayout(id == ID_VIEW_GRID);
        return true;
    case ID_BURN_IN:
        OnBurnIn();
        return true;
    case ID_TEST_ITEMS:
        m_app.OnTestItems();
        return true;
    case ID_NORMAL_VALUES:
        m_app.OnNormalValues();
        return true;
    case ID_SHEAR_RATES:
        m_app.OnShearRates();
        return true;
    case ID_ALARM_LIMITS:
        m_app.OnAlarmLimits();
        return true;
    case ID_APP_EXIT:
        // close() passes through closeEvent, where the document can refuse. The command counts as
        // handled even then.
        close();
        return true;
    case ID_EXT_DEVICES:
        OnExtDevices();
        return true;
    case ID_NET_DEVICES:
        OnNetDevices();
        return true;
    default:
        return OnReportCommand(id);
    }
}

bool CMainFrame::OnUpdateCommand(int id, CommandState &state)
{
    switch (id) {
    case ID_VIEW_TASKS:
    case ID_VIEW_SEARCH:
    case ID_VIEW_QC:
        // isHidden() tells whether the pane itself was hidden, whatever the state of its parents.
        // isVisible() would also be false while the frame is not shown.
        state.checked = !Pane(id)->isHidden();
        return true;
    case ID_VIEW_ENTRY:
        state.checked = ViewFactory::ClassOf(centralWidget()) == kStringGridView;
        return true;
    // These keep the state as it came in, and true stops RouteUpdate before its last step, which
    // would grey them.
    case ID_VIEW_GRID:
    case ID_VIEW_GRAPHIC:
    case ID_APP_EXIT:
    case ID_EXT_DEVICES:
    case ID_NET_DEVICES:
    case ID_TEST_ITEMS:
    case ID_NORMAL_VALUES:
    case ID_SHEAR_RATES:
        return true;
    case ID_ALARM_LIMITS:
        state.enabled = m_app.Document() != nullptr;
        return true;
    case ID_BURN_IN:
        state.enabled = m_app.IsCommandEnabled(id) && m_document && m_document->HasCommand();
        state.checked = bBurnIn;
        return true;
    default:
        return OnUpdateReportCommand(id, state);
    }
}

// ---- panes and views ---------------------------------------------------------------

int CMainFrame::FullScreenWidth() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the width is 0, which fails the test for a wide screen in OnPaneCommand.
    return screen ? screen->geometry().width() : 0;
}

bool CMainFrame::IsShiftHeld() const
{
    // Asks for the state of the keys at this moment rather than the one kept from the last input
    // event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void CMainFrame::OnPaneCommand(int id)
{
    // A current model must be set before a pane command runs, since the pointer is used unchecked.
    const CModelInfo &model = *GetCurrentModel();
    CDockingViewBar *pane = Pane(id);
    // Read before anything is shown or hidden: the steps below need the state from before the
    // command.
    const bool visible = !pane->isHidden();
    // The queue command does not toggle. With its pane open it does nothing; otherwise the other
    // panes close and the test view comes up, even if the queue pane stays hidden. A width of
    // exactly 1024 is not enough to show it, 1280 is.
    if (id == ID_VIEW_TASKS) {
        if (visible)
            return;
        // The queue pane shows only on request: Shift on a wide screen of an autosampler.
        if (model.bAutoSampler && FullScreenWidth() > 1024 && IsShiftHeld())
            pane->show();
    } else {
        // Search and QC toggle. Closing one ends here, so the central view stays and no other pane
        // opens in its place.
        pane->setVisible(!visible);
        if (visible)
            return;
    }
    // Keeps at most one of the three panes open.
    for (CDockingViewBar *other : {paneTasks, paneSearch, paneQc}) {
        if (other != pane && !other->isHidden())
            other->hide();
    }
    switch (id) {
    case ID_VIEW_TASKS:
        CreateView(model.bAutoSampler ? kTestGridView : kTestContainView);
        break;
    // Search keeps the central view and only sends the hint to the document's views.
    case ID_VIEW_SEARCH:
        if (m_document)
            m_document->UpdateAllViews(nullptr, IFrameDocument::HINT_SHOW_QUERY);
        break;
    case ID_VIEW_QC:
        CreateView(kQCView);
        // Sent after CreateView, so that the QC view already exists when the hint goes out.
        if (m_document)
            m_document->UpdateAllViews(nullptr, IFrameDocument::HINT_SHOW_QC);
        break;
    default:
        break;
    }
}

void CMainFrame::OnEntry()
{
    // All three panes close whatever their state, so repeating the command does not toggle
    // anything. CreateView then returns the entry view already there.
    for (CDockingViewBar *pane : {paneTasks, paneSearch, paneQc})
        pane->hide();
    DatePicker();
    dateBar->show();
    CreateView(kStringGridView);
}

void CMainFrame::OnSwitchLayout(bool grid)
{
    // Stored before the view is made, so the choice is kept even if CreateView returns null.
    // OnPaneCommand does not read it: there the model's bAutoSampler decides.
    m_app.Settings().WriteProfileInt(AppSettings::kSettings, AppSettings::kGridView, grid ? 1 : 0);
    CreateView(grid ? kTestGridView : kTestContainView);
}

// ---- burn-in and status ------------------------------------------------------------

void CMainFrame::OnBurnIn()
{
    // bBurnIn still holds the old state here and is flipped at the end. Stopping also cancels the
    // test of each position, from the last to the first.
    if (bBurnIn) {
        m_burnInTimer.stop();
        if (m_document) {
            for (int position = GetPositionCount() - 1; position >= 0; --position)
                m_document->CancelTest(position);
        }
    } else {
        // Nothing is queued at once: the first round comes when the timer first fires, after
        // kBurnInMs (10 seconds).
        m_burnInTimer.start(kBurnInMs);
    }
    bBurnIn = !bBurnIn;
}

void CMainFrame::OnBurnInTimer()
{
    // The timer fires every 10 seconds, but a round starts only on an empty queue. If a round
    // takes 35 seconds, the ticks at 10, 20 and 30 pass without effect and the one at 40 queues
    // the next.
    if (!bBurnIn || !m_document || !m_document->IsQueueEmpty())
        return;
    // Whole blood, the next sample number, the record opened, the counter advanced.
    for (int position = 0; position < GetPositionCount(); ++position) {
        // One refusal ends the round. The positions after it wait for a later tick that finds the
        // queue empty.
        if (!m_document->QueueTest(position, 0, -1, true, true))
            break;
    }
}

void CMainFrame::OnStatusTimer()
{
    if (!m_document)
        return;
    const float temperature = m_document->GetTemperature();
    if (QLabel *pane = Indicator(ID_INDICATOR_TEMPERATURE))
        pane->setText(NumberText::format("%.1f", double(temperature)));
    // A peer's OnCopyData passes this value to its own document, unless its model has a cone-plate
    // cell.
    BroadcastToPeers(CopyData::COPYDATA_TEMPERATURE, CopyData::TemperaturePayload(temperature));
    UpdateIndicators();
    // An empty line leaves the last message standing, since showMessage is given no timeout.
    if (const QString line = m_document->TakeStatusLine(); !line.isEmpty())
        statusBar()->showMessage(line);
}

void CMainFrame::UpdateIndicators()
{
    const CModelInfo &model = *GetCurrentModel();
    const bool command = m_document && m_document->HasCommand();
    const std::optional<quint32> liquid = m_document ? m_document->GetLiquid() : std::nullopt;
    // No pane lights up before the first reading of the sensors.
    const bool sensors = model.bLiquidSensors && command && liquid.has_value();
    // The 0 is only a filler. Taken as a reading it would light the waste pane, whose bit counts
    // inverted, so each liquid pane also asks for sensors.
    const quint32 bits = liquid.value_or(0);
    auto light = [this](int id, bool on) {
        if (QLabel *pane = Indicator(id))
            pane->setEnabled(on);
    };
    light(ID_INDICATOR_TEMPERATURE, command);
    // Bits 1 and 2 light their panes when set, bit 4 lights the waste pane when clear. A reading
    // of 5 lights only LIQUID1; a reading of 2 lights LIQUID2 and WASTE.
    light(ID_INDICATOR_LIQUID1, sensors && (bits & 1u));
    light(ID_INDICATOR_LIQUID2, sensors && (bits & 2u));
    light(ID_INDICATOR_WASTE, sensors && !(bits & 4u));

    // With no source or no reading, keys is empty and all three lock panes are cleared.
    const std::optional<LockKeyState> keys = m_lockKeys ? m_lockKeys->Read() : std::nullopt;
    auto lock = [this](int id, bool on) {
        // The caption is kept in the "lockText" property because the label's own text is erased
        // while the key is off.
        if (QLabel *pane = Indicator(id))
            pane->setText(on ? pane->property("lockText").toString() : QString());
    };
    lock(ID_INDICATOR_CAPS, keys && keys->caps);
    lock(ID_INDICATOR_NUM, keys && keys->num);
    lock(ID_INDICATOR_SCRL, keys && keys->scroll);
}

// ---- messages ----------------------------------------------------------------------

bool CMainFrame::event(QEvent *event)
{
    CMessageEvent *message = CMessageEvent::from(event);
    if (!message)
        return QMainWindow::event(event);
    switch (message->message()) {
    case WM_DEVICE_RESULT:
        // Must run within this call: lParam points to the module's record, which is valid only
        // until the call returns.
        message->setResult(OnDeviceResult(message->wParam(), message->lParam()));
        return true;
    case WM_DEVICE_VALUE:
        message->setResult(OnDeviceValue(message->wParam(), message->lParam()));
        return true;
    case WM_RECORD_SAVED:
        message->setResult(OnRecordSaved(message->wParam(), message->lParam()));
        return true;
    case WM_RESUME_QUEUE:
        // Without a document the message still counts as handled, with result 0.
        if (m_document)
            m_document->KickQueue();
        message->setResult(0);
        return true;
    case WM_IDLEUPDATECMDUI:
        UpdateCommandUI();
        return true;
    default:
        return QMainWindow::event(event);
    }
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (m_document && !m_document->CanCloseFrame()) {
        // An ignored close event keeps the window open.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// ---- owner and peers ---------------------------------------------------------------

void CMainFrame::SendToHost(quint32 code, const QByteArray &data)
{
    // Without a link the message is dropped silently, so callers need no check of their own.
    if (m_link)
        m_link->SendToHost(code, data);
}

void CMainFrame::BroadcastToPeers(quint32 code, const QByteArray &data)
{
    if (m_link)
        m_link->BroadcastToPeers(code, data);
}

void CMainFrame::NotifyHostStarted()
{
    SendToHost(CopyData::COPYDATA_HOST_STARTED);
}

void CMainFrame::OnCopyData(const CopyData::Message &message)
{
    // A parser that rejects its data returns nothing and may give the reason here. The message
    // then changes nothing and is logged at the end.
    QString reason;
    switch (message.code) {
    case CopyData::COPYDATA_PEER_LIST:
        if (const auto peers = CopyData::ParsePeerList(message.data, &reason))
            m_link->SetPeers(*peers);
        break;
    case CopyData::COPYDATA_LOGIN:
        // No password travels: the sending instance has checked it.
        if (const auto name = CopyData::ParseLogin(message.data, &reason))
            m_app.LoginAs(*name);
        break;
    case CopyData::COPYDATA_TEMPERATURE:
        if (const auto celsius = CopyData::ParseTemperature(message.data, &reason)) {
            // A model with a cone-plate cell measures its own.
            if (!GetCurrentModel()->bConePlate && m_document)
                m_document->SetTemperature(*celsius);
        }
        break;
    case CopyData::COPYDATA_USERS_CHANGED:
        // The message's data is not read. The menus are rebuilt second, so that they follow the
        // outcome of SerializeUsers.
        m_app.SerializeUsers(false);
        m_app.RebuildUserMenus();
        break;
    default:
        break;
    }
    // An unknown code leaves the reason empty and is passed over without a log line.
    if (!reason.isEmpty())
        qCWarning(lcPeers) << "ignored" << reason << "from claimed sender" << message.sender;
}
