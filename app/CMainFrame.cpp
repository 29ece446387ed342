// The main frame's creation: menus, bars, status panes, docking panes, the owner's window.
#include "app/CMainFrame.h"

#include "app/CDockingViewBar.h"
#include "app/CHemraApp.h"
#include "app/CMyVisualManager.h"
#include "app/CPeerLink.h"
#include "app/CSplashWnd.h"
#include "app/CToolBarCustomizeDlg.h"
#include "model/AppSettings.h"
#include "model/ModelTable.h"
#include "platform/CMailbox.h"
#include "platformgui/LockKeys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

Q_DECLARE_LOGGING_CATEGORY(lcPeers)

namespace {

// The menu bar; 0 is a separator. The third menu and the last one get the level-dependent
// entries of the application (allow-delete, burn-in).
struct MenuEntry
{
    const char *title;
    std::initializer_list<int> ids;
};

// An id of -1 stands for the template submenu that CreateMenus() builds in its place. Other ids go
// through Command(), so an entry here shares its action with the tool bar.
const MenuEntry kMenus[] = {
    {"报告(&F)", {ID_FILE_PRINT, -1, ID_CHOOSE_TEMPLATE, 0, ID_REPORT_DAY, ID_REPORT_MONTH, ID_REPORT_DESIGN, 0,
                  ID_APP_EXIT}},
    {"查看(&V)", {ID_VIEW_TASKS, ID_VIEW_SEARCH, ID_VIEW_QC, ID_VIEW_ENTRY, 0, ID_VIEW_GRID, ID_VIEW_GRAPHIC, 0,
                  ID_STATISTICS}},
    {"设置(&C)", {ID_TEST_ITEMS, ID_NORMAL_VALUES, ID_SHEAR_RATES, ID_ALARM_LIMITS, ID_ANALYSE_PHRASES, ID_LIBRARY,
                  0, ID_USER_INFO, ID_EXT_DEVICES, ID_NET_DEVICES, 0, ID_OPTIONS, ID_ADJUST_VOLUME}},
    {"仪器(&I)", {ID_WHOLE_BLOOD_TEST, ID_PLASMA_TEST, ID_ASSISTED_SAMPLING, ID_CAPILLARY_PLASMA_TEST, 0, ID_PAUSE,
                  ID_ALARM_ACK, 0, ID_CLEAN_NEEDLE, ID_CLEAN_CELL, ID_DRAIN, ID_CLEAN_CAPILLARY, ID_MAINTAIN,
                  ID_MAINTAIN_INTENSIVE, ID_SOAK_TIME, ID_RESET, ID_AUTO_CLEAN, 0, ID_CALIBRATE,
                  ID_CALIBRATE_CAPILLARY, ID_VERIFY, ID_PLASMA_VERIFY, ID_MANUAL_TEST, ID_SYSTEM_CHECK,
                  ID_DEMO, ID_STEADY_STATE, 0, ID_EXPORT_OPTIONS, ID_IMPORT_OPTIONS}},
    {"用户(&U)", {ID_USER_LOGIN, ID_USER_LOGOUT, ID_USER_MANAGE, ID_USER_PASSWORD}},
    {"帮助(&H)", {ID_APP_ABOUT}},
};

// The candidates for the tool bar and their default order, with 0 for a separator. ID_REPORT_STYLE
// becomes a combo box instead of a button, and ModelHasButton() drops what the model lacks.
const int kToolBarIds[] = {ID_FILE_PRINT, ID_REPORT_STYLE, 0, ID_VIEW_TASKS, ID_VIEW_SEARCH, ID_VIEW_ENTRY,
                           ID_VIEW_QC, 0, ID_PAUSE, ID_ALARM_ACK, ID_CLEAN_NEEDLE, ID_CLEAN_CELL, ID_DRAIN,
                           ID_CLEAN_CAPILLARY, ID_MAINTAIN, ID_RESET, ID_CALIBRATE_CAPILLARY};

// The commands whose entries show a check mark.
const int kCheckable[] = {ID_VIEW_TASKS, ID_VIEW_SEARCH, ID_VIEW_QC, ID_VIEW_ENTRY, ID_BURN_IN, ID_PAUSE};

// One status bar pane: the id is its key in m_indicators and part of its object name, the text is
// UTF-8.
struct IndicatorPane
{
    int id;
    const char *text;
};
const IndicatorPane kIndicators[] = {
    {ID_INDICATOR_LIQUID1, "清洗液1缺液"},
    {ID_INDICATOR_LIQUID2, "清洗液2缺液"},
    {ID_INDICATOR_WASTE, "废液瓶满"},
    {ID_INDICATOR_TEMPERATURE, "+37.0"},
};

// The lock-key panes after them: their text shows while the key is on.
const IndicatorPane kLockIndicators[] = {
    {ID_INDICATOR_CAPS, "大写"},
    {ID_INDICATOR_NUM, "数字"},
    {ID_INDICATOR_SCRL, "滚动"},
};

// Where the customised tool bar is kept: its shown buttons' command ids in order, 0 for a
// separator.
const QString kToolBarSection = QStringLiteral("ToolBar");
// The value is missing while the bar has its default layout; an empty value is a real layout
// without any buttons.
const QString kToolBarButtons = QStringLiteral("Buttons");

// The stored layout, keeping only buttons the model's bar has, each once.
QList<int> ReadToolBarLayout(const QString &text, const QHash<int, QAction *> &items)
{
    QList<int> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        // A part that is no number converts to 0, so ok must be tested or it would turn into a
        // separator. Zeros may repeat, buttons may not: if the bar has items 5 and 7 but not 9,
        // "5,0,5,x,9,7" gives 5, 0, 7.
        if (ok && (id == 0 || (items.contains(id) && !ids.contains(id))))
            ids << id;
    }
    return ids;
}

// The tool-bar buttons each model does without.
bool ModelHasButton(const CModelInfo &model, int id)
{
    switch (id) {
    case ID_CLEAN_CAPILLARY:
    case ID_CALIBRATE_CAPILLARY:
        return model.bCapillary && model.bAutoSampler;
    case ID_CLEAN_NEEDLE:
    case ID_CLEAN_CELL:
    case ID_DRAIN:
        return model.bConePlate && model.bAutoSampler;
    case ID_ALARM_ACK:
    case ID_MAINTAIN:
    case ID_RESET:
        return model.bAutoSampler;
    // Buttons not named above, such as printing, the views and the pause, suit every model.
    default:
        return true;
    }
}

} // namespace

CMainFrame::CMainFrame(CHemraApp &app, IFrameDocument *document)
    : QMainWindow(nullptr), m_app(app), m_document(document)
{
    nEsrDelta = app.Settings().GetProfileInt(AppSettings::kSettings, AppSettings::kEsrDelta, 0);
    setObjectName(QStringLiteral("CMainFrame"));
    // The window handle exists from the start, so posts reach the frame at once.
    CMailbox::of(this);
    m_lockKeys = MakeDesktopLockKeySource();
}

CMainFrame::~CMainFrame()
{
    // While the frame still takes messages: a module closed now may still send a result.
    UnloadModules();
    // The timers stop before the link and mailbox go, so no tick runs during the rest of the
    // teardown.
    m_commandTimer.stop();
    m_statusTimer.stop();
    m_burnInTimer.stop();
    if (m_link) {
        // The closing notice is flushed while the link still exists and before the mailbox closes.
        SendToHost(CopyData::COPYDATA_CLOSED);
        m_link->FlushHost();
    }
    if (CMailbox::handleOf(this))
        CMailbox::of(this)->close();
}

// Builds the frame in a fixed order: the menus first, since removing entries later needs their
// actions; the panes before the search pane is shown; the owner's link after the modules are
// loaded. The current model must be set beforehand, because it decides the buttons, the view and
// the menu entries. A false result from a bar or pane step ends creation at once.
bool CMainFrame::Create()
{
    const CModelInfo &model = *GetCurrentModel();
    resize(800, 600);
    setWindowState(windowState() | Qt::WindowMaximized);
    setWindowTitle(m_app.strTitle);
    CMyVisualManager::Apply(m_app.clrAppearance);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    if (!CreateMenus() || !CreateToolBar() || !CreateDateBar() || !CreateStatusBar() || !CreatePanes())
        return false;
    // Filled once here, then again whenever the application reports a changed template list.
    FillReportStyleCombo();
    connect(&m_app, &CHemraApp::TemplateListChanged, this, &CMainFrame::FillReportStyleCombo);

    // The document template's view: the test screen of the model (none while no view of
    // that class is registered).
    CreateView(model.bAutoSampler ? QStringLiteral("CTestGridView") : QStringLiteral("CTestContainView"));

    // Strictly wider than 1024: at exactly 1024 the search pane stays hidden, as it does on models
    // with an autosampler.
    if (FullScreenWidth() > 1024 && !model.bAutoSampler)
        paneSearch->show();
    // Without an autosampler these entries have no meaning.
    if (!model.bAutoSampler) {
        for (int id : {ID_ALARM_LIMITS, ID_MANUAL_TEST, ID_DEMO, ID_ADJUST_VOLUME})
            RemoveMenuCommand(id);
    }
    // Automatic cleaning needs both the autosampler and the cone-plate unit, so lacking either one
    // removes the entry.
    if (!(model.bAutoSampler && model.bConePlate))
        RemoveMenuCommand(ID_AUTO_CLEAN);
    LoadModules();

    if (m_app.hOwner != 0) {
        m_link = std::make_unique<CPeerLink>(quint32(m_app.hOwner), m_app.hOwnerProcess);
        // The handler is set before Listen(), so the first message already finds it.
        m_link->onMessage = [this](const CopyData::Message &message) { OnCopyData(message); };
        m_link->Listen();
        EmbedInOwner();
    }

    connect(&m_burnInTimer, &QTimer::timeout, this, &CMainFrame::OnBurnInTimer);
    // Only the interval is set here; unlike the two timers below, this one is not started.
    m_burnInTimer.setInterval(kBurnInMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &CMainFrame::OnStatusTimer);
    m_statusTimer.start(kStatusMs);
    connect(&m_commandTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    m_commandTimer.start(kCommandUpdateMs);
    setWindowTitle(m_app.strTitle);
    // Sets the command states now instead of leaving them unset until the first timer tick.
    UpdateCommandUI();
    CSplashWnd::ShowSplashScreen(this);
    return true;
}

void CMainFrame::EmbedInOwner()
{
    // Inside the owner's window only the client area shows: no frame of its own. Where
    // windows of other programs cannot be parents, it stays a window without minimise and
    // maximise buttons.
    QWindow *owner = QGuiApplication::platformName() == QLatin1String("xcb")
                         ? QWindow::fromWinId(WId(m_app.hOwner))
                         : nullptr;
    // Also taken on xcb when no window can be made from the owner's id. The customize hint limits
    // the title bar to what is asked for, here the title alone.
    if (!owner) {
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        return;
    }
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Forces the native window into being; without it windowHandle() could still be null on the
    // next line.
    winId();
    windowHandle()->setParent(owner);
    // It fills the owner's window, as a maximised child would.
    if (!owner->geometry().isEmpty()) {
        // Create() asked for a maximised window, and that state has to go before an explicit
        // geometry can hold. The origin is 0,0 because the position now counts from the owner's
        // corner.
        setWindowState(Qt::WindowNoState);
        setGeometry(QRect(QPoint(0, 0), owner->geometry().size()));
    }
}

// Gives the one shared action of a command, set up on first request. Menus, tool bar and shortcut
// all use that object, so its text, enabled state and check mark agree everywhere.
QAction *CMainFrame::Command(int id)
{
    // Returning early also keeps the connections below from being made twice, which would run the
    // command twice per click.
    if (QAction *existing = m_commands.value(id))
        return existing;
    QAction *action = m_app.CommandAction(id);
    if (const FrameCommand *c = FindFrameCommand(id)) {
        const QString menu = QString::fromUtf8(c->menuText);
        // The part after a tab is only the shortcut hint. For a text like "Open(&O)...\tCtrl+O"
        // the action gets "Open(&O)...", and without a tool text the button shows "Open(O)".
        action->setText(menu.section(QLatin1Char('\t'), 0, 0));
        if (c->toolText)
            action->setIconText(QString::fromUtf8(c->toolText));
        else
            action->setIconText(QString(action->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        if (c->toolTip)
            action->setToolTip(QString::fromUtf8(c->toolTip));
        // A standard key wins over an explicit one, and it resolves to the platform's own
        // shortcut.
        if (c->standardKey != QKeySequence::UnknownKey)
            action->setShortcut(c->standardKey);
        else if (c->key != 0)
            action->setShortcut(QKeySequence(c->key));
    }
    for (int checkable : kCheckable) {
        if (checkable == id)
            action->setCheckable(true);
    }
    // The application's own commands are connected by it; the rest are routed.
    if (!CHemraApp::HandlesCommand(id))
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    // Queued, so the states are refreshed from the event loop after the command's direct handlers
    // have returned, and see what the command changed.
    connect(action, &QAction::triggered, this, &CMainFrame::UpdateCommandUI, Qt::QueuedConnection);
    addAction(action);   // its key works wherever the focus is in the frame
    // RemoveMenuCommand() finds the action through this table too, so a command never requested
    // here cannot be removed from a menu.
    m_commands.insert(id, action);
    return action;
}

// Builds the menu bar from kMenus and, through Command(), creates the actions that the tool bar
// later reuses.
bool CMainFrame::CreateMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    for (const MenuEntry &entry : kMenus) {
        QMenu *menu = bar->addMenu(QString::fromUtf8(entry.title));
        for (int id : entry.ids) {
            if (id == 0) {
                menu->addSeparator();
            } else if (id == -1) {
                QMenu *styles = menu->addMenu(QStringLiteral("编辑样式(&E)"));
                styles->addAction(Command(ID_TEMPLATE_NEW));
                // The library puts its entries in place of this one as the menu opens.
                QAction *empty = styles->addAction(QStringLiteral("(空)"));
                empty->setEnabled(false);
                // The library has to know the placeholder before the submenu first opens, as it
                // puts its entries there.
                CPTDocTemplate::SetTemplatePlaceholder(empty);
                // The library is asked for at each opening, not captured, so one that appears
                // later is still used. While there is none, the disabled placeholder stays.
                connect(styles, &QMenu::aboutToShow, this, [this, styles] {
                    if (CPTDocTemplate *library = m_app.TemplateLibrary())
                        library->UpdateTemplateMenu(styles);
                });
            } else {
                menu->addAction(Command(id));
            }
        }
    }
    setMenuBar(bar);
    // The application puts these into the menus by the operator's level.
    Command(ID_BURN_IN);
    // This action is in none of the tables above; making it here gives it its text, key and
    // routing before it is put into a menu.
    Command(ID_ALLOW_DELETE);
    return true;
}

// Takes the command out of the top-level menus but leaves submenus alone. The action itself
// survives in m_commands and on the frame, so other holders of the pointer stay valid.
void CMainFrame::RemoveMenuCommand(int id)
{
    QAction *action = m_commands.value(id);
    if (!action)
        return;
    for (QAction *top : menuBar()->actions()) {
        if (top->menu())
            top->menu()->removeAction(action);
    }
}

// Works in two steps: every item the model can have is first made and filed in m_toolItems by
// command id, then LayOutToolBar() shows the chosen ones in order. The stored layout can only be
// read after the first step, since it is checked against that table.
bool CMainFrame::CreateToolBar()
{
    const CModelInfo &model = *GetCurrentModel();
    toolBar = new QToolBar(QStringLiteral("工具栏"), this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int id : kToolBarIds) {
        if (id == 0) {
            // Separators are not items; LayOutToolBar() makes them anew for each layout.
            continue;
        } else if (id == ID_REPORT_STYLE) {
            m_reportStyle = new QComboBox(toolBar);
            m_reportStyle->setObjectName(QStringLiteral("reportStyle"));
            m_reportStyle->setMinimumContentsLength(12);
            m_reportStyle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            // textActivated comes only from the user's choice, so filling the box from code does
            // not rewrite the stored style.
            connect(m_reportStyle, &QComboBox::textActivated, this, &CMainFrame::OnReportStyleChosen);
            m_toolItems.insert(id, toolBar->addWidget(m_reportStyle));
        } else if (!ModelHasButton(model, id)) {
            // Without an entry in m_toolItems the button is also missing from the default layout
            // and the customise dialog, and a stored layout naming it is filtered.
            continue;
        } else if (id == ID_MAINTAIN && model.bConePlate) {
            // "维护" drops down the three maintenance commands.
            m_maintainButton = new QToolButton(toolBar);
            m_maintainButton->setObjectName(QStringLiteral("maintain"));
            m_maintainButton->setText(QStringLiteral("维护"));
            // A press opens the menu at once, so the button runs no command by itself. Models
            // without a cone plate get the plain ID_MAINTAIN action instead.
            m_maintainButton->setPopupMode(QToolButton::InstantPopup);
            auto *menu = new QMenu(m_maintainButton);
            menu->addAction(Command(ID_MAINTAIN));
            menu->addAction(Command(ID_MAINTAIN_INTENSIVE));
            menu->addAction(Command(ID_SOAK_TIME));
            m_maintainButton->setMenu(menu);
            m_toolItems.insert(id, toolBar->addWidget(m_maintainButton));
        } else {
            m_toolItems.insert(id, Command(id));
        }
    }
    // The customise button at the bar's end drops down "自定义(&C)...".
    m_customize = new QAction(QStringLiteral("自定义(&C)..."), this);
    m_customize->setObjectName(QStringLiteral("customize"));
    connect(m_customize, &QAction::triggered, this, &CMainFrame::OnCustomizeToolBar);
    auto *customize = new QToolButton(toolBar);
    customize->setObjectName(QStringLiteral("customizeButton"));
    customize->setArrowType(Qt::DownArrow);
    customize->setAutoRaise(true);
    customize->setPopupMode(QToolButton::InstantPopup);
    customize->setToolTip(QStringLiteral("自定义工具栏"));
    auto *menu = new QMenu(customize);
    menu->addAction(m_customize);
    customize->setMenu(menu);
    // Kept outside m_toolItems, so no layout can hide it and the user can always get back to the
    // dialog.
    m_customizeItem = toolBar->addWidget(customize);

    // HasValue() tells a bar the user emptied from one never customised; only the latter gets the
    // default.
    QList<int> layout = DefaultToolBarLayout();
    if (m_app.Settings().HasValue(kToolBarSection, kToolBarButtons))
        layout = ReadToolBarLayout(m_app.Settings().GetProfileString(kToolBarSection, kToolBarButtons), m_toolItems);
    LayOutToolBar(layout);
    addToolBar(Qt::TopToolBarArea, toolBar);
    return true;
}

// Separators are kept even where the model drops buttons. Without an autosampler the last group
// shrinks to ID_PAUSE alone, giving print, style, 0, the four views, 0, pause.
QList<int> CMainFrame::DefaultToolBarLayout() const
{
    QList<int> ids;
    for (int id : kToolBarIds) {
        if (id == 0 || m_toolItems.contains(id))
            ids << id;
    }
    return ids;
}

// The reverse of LayOutToolBar(): reads the ids back from the bar itself, so the result is what is
// shown now and not what is stored.
QList<int> CMainFrame::ToolBarLayout() const
{
    QList<int> ids;
    for (QAction *action : toolBar->actions()) {
        if (action == m_customizeItem)
            continue;
        if (action->isSeparator()) {
            ids << 0;
            continue;
        }
        // The table maps ids to actions, so the id is found by searching the values; with this few
        // items that costs little.
        for (auto it = m_toolItems.cbegin(); it != m_toolItems.cend(); ++it) {
            if (it.value() == action)
                ids << it.key();
        }
    }
    return ids;
}

void CMainFrame::LayOutToolBar(const QList<int> &ids)
{
    // actions() returns its own list, so removing from the bar inside the loop does not disturb
    // the iteration.
    for (QAction *action : toolBar->actions()) {
        toolBar->removeAction(action);
        // Separators belong to one layout and would pile up in the bar's ownership. Other actions
        // must survive, because m_toolItems and m_customizeItem still point to them.
        if (action->isSeparator())
            delete action;
    }
    for (int id : ids) {
        if (id == 0)
            toolBar->addSeparator();
        else if (QAction *action = m_toolItems.value(id))
            toolBar->addAction(action);
    }
    // Added last on every pass, which keeps the customise button at the end.
    toolBar->addAction(m_customizeItem);
}

void CMainFrame::OnCustomizeToolBar()
{
    QList<CToolBarCustomizeDlg::Button> buttons;
    for (int id : DefaultToolBarLayout()) {
        // The combo box and the drop-down are widget items whose actions carry no text, so their
        // names are supplied here. The rest show their icon text, as on the bar.
        if (id == ID_REPORT_STYLE)
            buttons.append({id, QStringLiteral("报告样式")});
        else if (id == ID_MAINTAIN && m_maintainButton)
            buttons.append({id, m_maintainButton->text()});
        else if (id != 0)
            buttons.append({id, m_toolItems.value(id)->iconText()});
    }
    CToolBarCustomizeDlg dlg(buttons, ToolBarLayout(), DefaultToolBarLayout(), this);
    if (CHemraApp::RunModalDialog(dlg) != QDialog::Accepted)
        return;
    const QList<int> chosen = dlg.Shown();
    LayOutToolBar(chosen);
    // Deleting the value instead of storing the default lets the bar follow kToolBarIds again at
    // the next start. Cancelling has returned earlier and changes neither bar nor settings.
    if (chosen == DefaultToolBarLayout()) {
        m_app.Settings().DeleteValue(kToolBarSection, kToolBarButtons);
        return;
    }
    QStringList texts;
    // Writes the form ReadToolBarLayout() takes: a list of 5, 0, 7 is stored as "5,0,7".
    for (int id : chosen)
        texts << QString::number(id);
    m_app.Settings().WriteProfileString(kToolBarSection, kToolBarButtons, texts.join(QLatin1Char(',')));
}

bool CMainFrame::CreateDateBar()
{
    dateBar = new QToolBar(QStringLiteral("日期条"), this);
    dateBar->setObjectName(QStringLiteral("dateBar"));
    dateBar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, dateBar);
    // Empty and hidden at first; DatePicker() puts the only widget into it on demand.
    dateBar->hide();
    return true;
}

QDateEdit *CMainFrame::DatePicker()
{
    // Made when first asked for: the bar stays hidden until the patient-data entry, and
    // the picker is the costliest part of the frame's creation.
    if (!m_datePicker) {
        // The date is given before the signal is connected, so creating the picker routes no
        // command; only later changes do.
        m_datePicker = new QDateEdit(QDate::currentDate(), dateBar);
        m_datePicker->setObjectName(QStringLiteral("datePicker"));
        m_datePicker->setCalendarPopup(true);
        m_datePicker->setToolTip(QStringLiteral("显示日期"));
        // The picker's changes reach the frame, which hands them to the active view.
        connect(m_datePicker, &QDateEdit::dateChanged, this, [this] { RouteCommand(ID_SHOW_DATE); });
        dateBar->addWidget(m_datePicker);
    }
    return m_datePicker;
}

bool CMainFrame::CreateStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setWindowTitle(QStringLiteral("状态栏"));
    // These panes carry their text from the start but are greyed out, unlike the lock-key panes,
    // which start blank.
    for (const IndicatorPane &indicator : kIndicators) {
        auto *label = new QLabel(QString::fromUtf8(indicator.text), bar);
        label->setObjectName(QStringLiteral("indicator%1").arg(indicator.id));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
        m_indicators.insert(indicator.id, label);
    }
    for (const IndicatorPane &indicator : kLockIndicators) {
        const QString text = QString::fromUtf8(indicator.text);
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("indicator%1").arg(indicator.id));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // The pane keeps its width while its key is off and its text gone.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 2 * label->frameWidth() + 6);
        // Holds the text while the label is blank. The width above is reserved from the same text:
        // 28 pixels with a frame of 1 gives 28 + 2 + 6 = 36.
        label->setProperty("lockText", text);
        bar->addPermanentWidget(label);
        m_indicators.insert(indicator.id, label);
    }
    return true;
}

void CMainFrame::SetLockKeySource(std::unique_ptr<LockKeySource> source)
{
    // The previous source is destroyed here, and the panes are updated at once to match the new
    // one.
    m_lockKeys = std::move(source);
    UpdateIndicators();
}

bool CMainFrame::CreatePanes()
{
    struct PaneEntry
    {
        // Points at the frame's member, so the loop can store each new pane where Pane() and
        // Create() read it.
        CDockingViewBar **pane;
        int id;
        const char *caption;
        const char *viewClass;
    };
    const PaneEntry panes[] = {
        {&paneTasks, ID_VIEW_TASKS, "任务列表", "CItemListView"},
        {&paneSearch, ID_VIEW_SEARCH, "搜索", "CQueryContainerView"},
        {&paneQc, ID_VIEW_QC, "质控", "CQCFormView"},
    };
    for (const PaneEntry &entry : panes) {
        auto *pane = new CDockingViewBar(QString::fromUtf8(entry.caption), entry.id, this);
        pane->CreateViewWhenShown(QString::fromUtf8(entry.viewClass), entry.id);
        addDockWidget(Qt::LeftDockWidgetArea, pane);
        // All panes start hidden; Create() then shows the search pane where the screen and model
        // allow it.
        pane->hide();
        *entry.pane = pane;
    }
    return true;
}

// Null for an id that is no pane, and for a real one until CreatePanes() has run, so callers have
// to test the result.
CDockingViewBar *CMainFrame::Pane(int id) const
{
    switch (id) {
    case ID_VIEW_TASKS: return paneTasks;
    case ID_VIEW_SEARCH: return paneSearch;
    case ID_VIEW_QC: return paneQc;
    default: return nullptr;
    }
}

void CMainFrame::FillReportStyleCombo()
{
    // Searched by object name through the whole frame, so another box named "reportStyle" inside a
    // view or pane is filled as well.
    const QList<QComboBox *> boxes = findChildren<QComboBox *>(QStringLiteral("reportStyle"));
    const QStringList names = m_app.TemplateNames();
    for (QComboBox *box : boxes) {
        // Clearing and refilling would otherwise signal index changes that the user never made.
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(names);
        // A default name missing from the list gives index -1, which leaves the box with nothing
        // selected.
        box->setCurrentIndex(names.indexOf(CPTDocTemplate::DefaultTemplateName()));
    }
}

// Puts the choice in three places: the application's field, the template class's default that
// FillReportStyleCombo() selects by, and the settings for later runs.
void CMainFrame::OnReportStyleChosen(const QString &style)
{
    m_app.strReportStyle = style;
    CPTDocTemplate::SetDefaultTemplateName(style);
    m_app.Settings().WriteProfileString(AppSettings::kSettings, AppSettings::kReportStyle, style);
}
