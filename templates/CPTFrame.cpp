/*
 * Builds the main window around one template document, its view and a tool box, and turns menu,
 * tool bar and tool box actions into edits of the document. Each command is a QAction kept under
 * its id in m_commands; the menus create them, so they must be built before the bars that look
 * them up. Format commands work on the document's selection and keep a set of defaults, which the
 * view asks this window to apply to new objects. Actions do not track state themselves:
 * UpdateCommandUI recomputes it from document, view and bars after commands, on selection changes
 * and on a timer.
 */
#include "templates/CPTFrame.h"

#include "model/CItemSet.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/Recordset.h"
#include "templates/CLineDashMenu.h"
#include "templates/CLineWidthMenu.h"
#include "templates/CPTDoc.h"
#include "templates/CPTDocTemplate.h"
#include "templates/CPTImage.h"
#include "templates/CPTUndo.h"
#include "templates/CToolBox.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QCursor>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

// Row by row as the colour popup shows it: the swatch at index i goes to row i / 10, column i %
// 10. A change in the number of entries also has to reach the loop and the row of the "other"
// button in ColourButton.
const quint32 CPTFrame::kPalette[70] = {
    0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF59646,
    0xF2F2F2, 0x7F7F7F, 0xD6D4CA, 0xD2DAE5, 0xD9E4F0, 0xF4DBDA, 0xEAF1DD, 0xE5DFEB, 0xD8EDF2, 0xFFEADA,
    0xD7D7D7, 0x595959, 0xB1B0A7, 0xA1B4C9, 0xB3CAE2, 0xE9B8B6, 0xD5E2BC, 0xCBBFD7, 0xB0DCE7, 0xFFD4B5,
    0xBEBEBE, 0x414141, 0x767570, 0x738FAF, 0x8FB1D5, 0xDE9593, 0xC0D59B, 0xB1A0C5, 0x89CBDA, 0xFFBF91,
    0xA3A3A3, 0x2A2A2A, 0x3D3D3B, 0x14395C, 0x36608B, 0x953F3C, 0x728B47, 0x614C77, 0x298092, 0xBE703B,
    0x7E7E7E, 0x141414, 0x1D1D1C, 0x112840, 0x26425E, 0x642C2B, 0x4D5D31, 0x433551, 0x1F5663, 0x7E4D2A,
    0xC80F12, 0xFF1418, 0xFFBF28, 0xFFFF31, 0x8ACF57, 0x00AF54, 0x00AEEE, 0x006FBD, 0x00245F, 0x72329D,
};

namespace {

// The palette holds RGB as written (red first); the objects keep COLORREF (blue first).
quint32 RefFromRgb(quint32 rgb)
{
    // Swaps the first and third byte and leaves green where it is: 0x1F497D becomes 0x7D491F.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Reads red from the lowest byte, so a palette entry has to pass through RefFromRgb first or red
// and blue come out exchanged.
QColor ColourOf(quint32 colorRef)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// The inverse of ColourOf, used for the colour dialog's result. Alpha is dropped, since the stored
// value has only three channels.
quint32 RefOf(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// A text icon for toolbar commands that have no picture of their own.
QIcon TextIcon(const QString &text, const QFont &font = QFont())
{
    // The pixmap is transparent so that only the glyph is drawn over the bar. The pixel size set
    // below replaces whatever size the passed font had, which keeps the text within 16 pixels.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont f = font;
    f.setPixelSize(11);
    painter.setFont(f);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// The designer's file dialogs: templates, then every file.
const QString kTemplateFilter = QStringLiteral("打印模板文件 (*.ptp);;所有文件 (*.*)");

// One command's menu text and the glyph for its icon, both UTF-8. A null icon means that
// AddCommand sets none.
struct CommandText
{
    int id;
    const char *text;
    const char *icon;
};

// Searched from the top by id, both for the text in CreateMenus and for the glyph in CommandGlyph,
// so an id should stand here once. An id without a row gets an empty text and no icon.
constexpr CommandText kTexts[] = {
    {ID_TEMPLATE_NEW, "新建(&N)", "新"},          {ID_PT_OPEN, "打开(&O)...", "开"},
    {ID_PT_SAVE, "保存(&S)", "存"},               {ID_PT_SAVE_AS, "另存为(&A)...", nullptr},
    {ID_PT_PAGE_SETUP, "页面设置(&P)...", nullptr}, {ID_PT_EXIT, "退出(&X)", nullptr},
    {ID_PT_UNDO, "撤消(&U)", "↶"},              {ID_PT_REDO, "重新执行(&R)", "↷"},
    {ID_PT_CUT, "剪切(&T)", "✂"},               {ID_PT_COPY, "复制(&C)", "复"},
    {ID_PT_PASTE, "粘贴(&P)", "贴"},            {ID_PT_CLEAR, "删除(&D)", nullptr},
    {ID_PT_OBJECT_BAR, "对象条(&O)", nullptr},   {ID_PT_TOOLBAR, "工具栏(&T)", nullptr},
    {ID_PT_ALIGN_BAR, "对齐栏(&A)", nullptr},    {ID_PT_RULER, "标尺(&R)", nullptr},
    {ID_PT_GRID, "网格(&G)", nullptr},           {ID_PT_WHOLE_PAGE, "整页", nullptr},
    {ID_PT_BOLD, "粗体", "B"},                    {ID_PT_ITALIC, "斜体", "I"},
    {ID_PT_UNDERLINE, "下划线", "U"},
    {32839, "左对齐", "⇤"},                       {32840, "居中", "↔"},
    {32841, "右对齐", "⇥"},                       {32842, "顶端对齐", nullptr},
    {32843, "垂直居中", nullptr},                  {32844, "底端对齐", nullptr},
    {ID_PT_LINE_WIDTH, "线宽", "═"},              {ID_PT_LINE_DASH, "线型", "┅"},
    {32809, "选择", "↖"},                         {32810, "直线", "╲"},
    {32811, "矩形", "□"},                         {32812, "椭圆", "○"},
    {32813, "文本", "A"},                         {ID_PT_INSERT_IMAGE, "插入图片", "图"},
    {32860, "左对齐", "⊏"},                       {32861, "右对齐", "⊐"},
    {32862, "顶端对齐", "⊓"},                     {32863, "底端对齐", "⊔"},
    {32864, "相同宽度", "↔"},                     {32865, "相同高度", "↕"},
    {32866, "相同大小", "⤡"},
};

} // namespace

// The order matters: the document is filled before the view shows it, the view exists before
// CreateMenus connects commands to it, and the bars come after the commands they hold. A failed
// load only clears m_open; the window is still built completely, so callers have to ask IsOpen().
CPTFrame::CPTFrame(const QString &path, CPTDocTemplate *library, QWidget *parent, float mmPerPixel)
    : QMainWindow(parent), m_doc(std::make_unique<CPTDoc>()), m_library(library), m_path(path)
{
    // Closing only hides the window. The object lives on until its parent or creator deletes it,
    // and Closed() tells them when it was closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_doc->SetLibrary(library);
    if (path.isEmpty())
        m_doc->OnNewDocument();
    else
        m_open = m_doc->OnOpenDocument(path);
    // Set after loading, so nothing during the load reaches UpdateCaption through it; the caption
    // is first written further down.
    m_doc->m_modifiedChanged = [this] { UpdateCaption(); };

    m_view = new CPTView(m_doc.get(), this, mmPerPixel);
    setCentralWidget(m_view);
    // The view calls back for three things: formatting a new object, filling a group from the
    // chosen tool, and dropping that tool again. The last two use m_toolBox, which BuildObjectBar
    // sets only later, so they must not be called before the constructor has got that far.
    m_view->SetOwner({[this](CPTBase &object) { ApplyDefaults(object); },
                      [this](PTObjectList &group, QPointF at) {
                          const ToolFactory factory = m_toolBox->GetToolFactory(m_toolIndex, m_toolPage);
                          // The pointer entry of each page has a null factory. False tells the
                          // view that no objects were made.
                          if (!factory)
                              return false;
                          factory(group, m_toolBox->GetToolLabel(m_toolIndex, m_toolPage), float(at.x()),
                                  float(at.y()));
                          return true;
                      },
                      [this] { ResetTool(); }});
    m_view->SetDialogRunner([this](QDialog &dialog) { return RunDialog(dialog); });
    connect(m_view, &CPTView::ZoomReported, this, &CPTFrame::ShowZoom);
    connect(m_view, &CPTView::SelectionChanged, this, &CPTFrame::UpdateCommandUI);

    CreateMenus();
    CreateToolBars();
    BuildObjectBar();
    UpdateCaption();
    resize(1024, 768);

    auto *timer = new QTimer(this);
    // Some states change without a signal to this window, for instance whether there is something
    // to paste or whether the user closed a bar, so they are polled four times a second.
    connect(timer, &QTimer::timeout, this, &CPTFrame::UpdateCommandUI);
    timer->start(250);
    m_view->OnInitialUpdate();
    UpdateCommandUI();
}

CPTFrame::~CPTFrame()
{
    // m_doc is destroyed as a member after this body, and later than m_path, which Title() reads.
    // Without the reset, a change notice during that teardown would run UpdateCaption on a half
    // destroyed window.
    m_doc->m_modifiedChanged = nullptr;
    delete m_view;   // before the document it shows
}

int CPTFrame::RunDialog(QDialog &dialog)
{
    // The colour dialog, page setup, the line width menu's dialog and the view's dialogs all pass
    // through here, so one runner can answer them. Message boxes and file dialogs do not.
    return m_dialogRunner ? m_dialogRunner(dialog) : dialog.exec();
}

QString CPTFrame::Title() const
{
    // Only the last suffix is cut: "day.v2.ptp" gives "day.v2".
    return m_path.isEmpty() ? QStringLiteral("无标题") : QFileInfo(m_path).completeBaseName();
}

void CPTFrame::UpdateCaption()
{
    const QString title = m_doc->IsModified() ? Title() + QStringLiteral(" *") : Title();
    setWindowTitle(QStringLiteral("报表设计 - [%1]").arg(title));
}

QString CPTFrame::CommandGlyph(int id)
{
    for (const CommandText &t : kTexts) {
        if (t.id == id && t.icon)
            return QString::fromUtf8(t.icon);
    }
    return {};
}

// Gives global coordinates, because the popup menus are not placed relative to this window.
QPoint CPTFrame::PopupPoint(int id) const
{
    // Under the tool bar button that was pressed; from the keyboard or a hidden bar, at the
    // pointer.
    QWidget *button = m_standardBar ? m_standardBar->widgetForAction(m_commands.value(id)) : nullptr;
    if (button && button->isVisible())
        return button->mapToGlobal(QPoint(0, button->height()));
    return QCursor::pos();
}

// Creates the action, owned by the window, and registers it under its id. The command's own
// handler is connected by the caller.
QAction *CPTFrame::AddCommand(int id, const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, this);
    action->setData(id);
    if (!key.isEmpty())
        action->setShortcut(key);
    if (const QString glyph = CommandGlyph(id); !glyph.isEmpty())
        action->setIcon(TextIcon(glyph));
    // Adding the action to the window itself makes its shortcut work even when it sits in no menu
    // or bar, as with the vertical alignments and the whole page command.
    addAction(action);
    m_commands.insert(id, action);
    // Queued, so the refresh runs after the handlers that callers connect later. It also corrects
    // the check mark Qt toggles by itself: clicking the alignment that is already active unchecks
    // its action, and this sets it again.
    connect(action, &QAction::triggered, this, &CPTFrame::UpdateCommandUI, Qt::QueuedConnection);
    return action;
}

// Creates every command first and fills the menus afterwards. CreateToolBars and BuildObjectBar
// take their actions from m_commands, where a missing id would yield a null action, so this has to
// run before them.
void CPTFrame::CreateMenus()
{
    auto text = [](int id) {
        for (const CommandText &t : kTexts) {
            if (t.id == id)
                return QString::fromUtf8(t.text);
        }
        return QString();
    };
    auto add = [&](int id, const QKeySequence &key = {}) { return AddCommand(id, text(id), key); };

    connect(add(ID_TEMPLATE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N)), &QAction::triggered, this, [this] {
        if (m_library)
            m_library->OpenTemplate(-1);
    });
    connect(add(ID_PT_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered, this,
            &CPTFrame::OpenOtherTemplate);
    connect(add(ID_PT_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered, this, &CPTFrame::Save);
    connect(add(ID_PT_SAVE_AS), &QAction::triggered, this, &CPTFrame::SaveAs);
    connect(add(ID_PT_PAGE_SETUP), &QAction::triggered, this,
            [this] { m_view->OnFilePageSetup([this](QDialog &d) { return RunDialog(d); }); });
    connect(add(ID_PT_EXIT), &QAction::triggered, this, &QWidget::close);
    QAction *undo = add(ID_PT_UNDO);
    // AddCommand takes a single key, so commands with two key combinations are added without one
    // and receive both here.
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    connect(undo, &QAction::triggered, m_view, &CPTView::OnEditUndo);
    connect(add(ID_PT_REDO, QKeySequence(Qt::CTRL | Qt::Key_Y)), &QAction::triggered, m_view, &CPTView::OnEditRedo);
    QAction *cut = add(ID_PT_CUT);
    cut->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    connect(cut, &QAction::triggered, m_view, &CPTView::OnEditCut);
    QAction *copy = add(ID_PT_COPY);
    copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    connect(copy, &QAction::triggered, m_view, &CPTView::OnEditCopy);
    QAction *paste = add(ID_PT_PASTE);
    paste->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    connect(paste, &QAction::triggered, m_view, &CPTView::OnEditPaste);
    connect(add(ID_PT_CLEAR, QKeySequence(Qt::Key_Delete)), &QAction::triggered, m_view, &CPTView::OnEditClear);
    for (int id : {ID_PT_OBJECT_BAR, ID_PT_TOOLBAR, ID_PT_ALIGN_BAR, ID_PT_RULER, ID_PT_GRID})
        add(id)->setCheckable(true);
    // Only the ruler and grid switches are connected here. The three bar switches follow in
    // CreateToolBars and BuildObjectBar, once the bars exist.
    connect(m_commands[ID_PT_RULER], &QAction::triggered, m_view, &CPTView::OnRuler);
    connect(m_commands[ID_PT_GRID], &QAction::triggered, m_view, &CPTView::OnGrid);
    connect(add(ID_PT_WHOLE_PAGE, QKeySequence(Qt::CTRL | Qt::Key_W)), &QAction::triggered, this,
            [this] { m_view->SetZoomText(QStringLiteral("整页")); });

    // Format commands, tools and alignment.
    for (int id : {ID_PT_BOLD, ID_PT_ITALIC, ID_PT_UNDERLINE})
        add(id)->setCheckable(true);
    connect(m_commands[ID_PT_BOLD], &QAction::triggered, this, &CPTFrame::OnBold);
    connect(m_commands[ID_PT_ITALIC], &QAction::triggered, this, &CPTFrame::OnItalic);
    connect(m_commands[ID_PT_UNDERLINE], &QAction::triggered, this, &CPTFrame::OnUnderline);
    const Qt::Key alignKeys[6] = {Qt::Key_L, Qt::Key_C, Qt::Key_R, Qt::Key_T, Qt::Key_V, Qt::Key_B};
    // Relies on the six ids being consecutive: 0 to 2 are the horizontal alignments, 3 to 5 the
    // vertical ones. For i = 4 the id is 32843, the key Ctrl+Shift+V and the call
    // SetLineAlignment(1).
    for (int i = 0; i < 6; ++i) {
        QAction *a = add(ID_PT_ALIGN_NEAR + i, QKeySequence(Qt::CTRL | Qt::SHIFT | alignKeys[i]));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] {
            if (i < 3)
                SetAlignment(i);
            else
                SetLineAlignment(i - 3);
        });
    }
    // The offset from ID_PT_TOOL_POINTER is passed to the view as its tool number, and
    // UpdateCommandUI compares GetTool() with the same offset. Ids and the view's numbering must
    // therefore stay in the same order.
    for (int i = 0; i < 5; ++i) {
        QAction *a = add(ID_PT_TOOL_POINTER + i);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { m_view->SetTool(i); });
    }
    connect(add(ID_PT_INSERT_IMAGE), &QAction::triggered, this, &CPTFrame::OnInsertImage);
    // Covers the seven consecutive ids 32860 to 32866. The id itself is captured, because OnAlign
    // chooses the operation by it.
    for (int id = ID_PT_ALIGN_LEFT; id <= ID_PT_SAME_SIZE; ++id)
        connect(add(id), &QAction::triggered, this, [this, id] { OnAlign(id); });
    add(ID_PT_LINE_WIDTH);
    add(ID_PT_LINE_DASH);
    // The menu lives on the stack for one choice. When nothing was picked, Track's negative result
    // goes straight to SetLineWidth, which ignores it; the line style below works the same way.
    connect(m_commands[ID_PT_LINE_WIDTH], &QAction::triggered, this, [this] {
        CLineWidthMenu menu(this);
        SetLineWidth(menu.Track(PopupPoint(ID_PT_LINE_WIDTH), m_popupRunner,
                                [this](QDialog &d) { return RunDialog(d); }));
    });
    connect(m_commands[ID_PT_LINE_DASH], &QAction::triggered, this, [this] {
        CLineDashMenu menu(this);
        SetDashStyle(menu.Track(PopupPoint(ID_PT_LINE_DASH), m_popupRunner));
    });

    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("报表(&F)"));
    for (int id : {ID_TEMPLATE_NEW, ID_PT_OPEN, ID_PT_SAVE, ID_PT_SAVE_AS, ID_PT_PAGE_SETUP})
        file->addAction(m_commands[id]);
    file->addSeparator();
    QAction *empty = file->addAction(QStringLiteral("(空)"));
    empty->setEnabled(false);
    // Marks the disabled "(空)" entry as the place in this menu where the library lists its
    // templates. It stays between the two separators, above the exit command.
    CPTDocTemplate::SetTemplatePlaceholder(empty);
    // The list is brought up to date just before each opening, so templates added meanwhile can
    // appear without any notice to this window.
    connect(file, &QMenu::aboutToShow, this, [this, file] {
        if (m_library)
            m_library->UpdateTemplateMenu(file);
    });
    m_commands.insert(ID_TEMPLATE_FIRST, empty);
    file->addSeparator();
    file->addAction(m_commands[ID_PT_EXIT]);
    QMenu *edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    edit->addAction(m_commands[ID_PT_UNDO]);
    edit->addAction(m_commands[ID_PT_REDO]);
    edit->addSeparator();
    for (int id : {ID_PT_CUT, ID_PT_COPY, ID_PT_PASTE, ID_PT_CLEAR})
        edit->addAction(m_commands[id]);
    QMenu *view = bar->addMenu(QStringLiteral("查看(&V)"));
    for (int id : {ID_PT_OBJECT_BAR, ID_PT_TOOLBAR, ID_PT_ALIGN_BAR})
        view->addAction(m_commands[id]);
    view->addSeparator();
    view->addAction(m_commands[ID_PT_RULER]);
    view->addAction(m_commands[ID_PT_GRID]);
}

// Builds a button whose popup holds the palette and an entry for the colour dialog. The id decides
// which setter receives the choice. The strip in the icon shows the colour last chosen on this
// button, not that of the selection.
QToolButton *CPTFrame::ColourButton(int id, const QString &text, quint32 colour)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::number(id));
    button->setToolTip(text);
    button->setPopupMode(QToolButton::InstantPopup);
    // Captured by value, here and in choose, because the lambdas run long after this function has
    // returned.
    auto paintIcon = [button, text](quint32 c) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QFont f;
        f.setPixelSize(10);
        painter.setFont(f);
        painter.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, text.left(1));
        painter.fillRect(QRect(0, 12, 16, 4), ColourOf(c));
        button->setIcon(QIcon(pixmap));
    };
    paintIcon(colour);
    auto *menu = new QMenu(button);
    auto *grid = new QWidget(menu);
    auto *layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    // The common end of both ways to choose, swatch or dialog. It expects blue-first values. An id
    // that is neither the text nor the pen colour counts as the fill colour.
    auto choose = [this, id, paintIcon, menu](quint32 c) {
        paintIcon(c);
        menu->hide();
        if (id == ID_PT_TEXT_COLOR)
            SetTextColor(c);
        else if (id == ID_PT_PEN_COLOR)
            SetPenColor(c);
        else
            SetFillColor(c);
    };
    for (int i = 0; i < 70; ++i) {
        auto *swatch = new QToolButton(grid);
        swatch->setObjectName(QStringLiteral("colour%1").arg(i));
        swatch->setFixedSize(16, 16);
        // Converted once, so the same value paints the swatch and is handed on. ColourOf turns it
        // back, hence entry 3 is shown as #1f497d while 0x7D491F is what gets stored.
        const quint32 ref = RefFromRgb(kPalette[i]);
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(ColourOf(ref).name()));
        connect(swatch, &QToolButton::clicked, this, [choose, ref] { choose(ref); });
        layout->addWidget(swatch, i / 10, i % 10);
    }
    auto *other = new QToolButton(grid);
    other->setObjectName(QStringLiteral("other"));
    other->setText(QStringLiteral("其它"));
    other->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Row 7 lies just below the seven palette rows 0 to 6, and the button spans all ten columns.
    layout->addWidget(other, 7, 0, 1, 10);
    connect(other, &QToolButton::clicked, this, [this, choose, menu] {
        // The popup is closed before the modal dialog opens, so it does not stay in front holding
        // the mouse. A cancelled dialog leaves colour and icon as they were.
        menu->hide();
        QColorDialog dialog(this);
        if (RunDialog(dialog) == QDialog::Accepted)
            choose(RefOf(dialog.selectedColor()));
    });
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    button->setMenu(menu);
    return button;
}

// Fills both bars from m_commands and adds the combo boxes and colour buttons, which start with
// the values in m_defaults. The combos hand their text to the setters; nothing here writes the
// selection's font back into them.
void CPTFrame::CreateToolBars()
{
    m_standardBar = new QToolBar(QStringLiteral("标准"), this);
    m_standardBar->setObjectName(QStringLiteral("59392"));
    m_standardBar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, m_standardBar);
    auto add = [this](std::initializer_list<int> ids) {
        for (int id : ids)
            m_standardBar->addAction(m_commands[id]);
        m_standardBar->addSeparator();
    };
    add({ID_TEMPLATE_NEW, ID_PT_OPEN, ID_PT_SAVE});
    add({ID_PT_CUT, ID_PT_COPY, ID_PT_PASTE, ID_PT_UNDO, ID_PT_REDO});

    m_faceCombo = new QFontComboBox(this);
    m_faceCombo->setObjectName(QString::number(ID_PT_FACE_NAME));
    m_faceCombo->setEditable(true);
    m_faceCombo->setCurrentText(m_defaults.faceName);
    m_sizeCombo = new QComboBox(this);
    m_sizeCombo->setObjectName(QString::number(ID_PT_FONT_SIZE));
    m_sizeCombo->setEditable(true);
    m_sizeCombo->addItems({"6", "8", "9", "10", "11", "12", "14", "18", "24", "36", "48", "72"});
    m_sizeCombo->setCurrentText(m_defaults.fontSize);
    m_zoomCombo = new QComboBox(this);
    m_zoomCombo->setObjectName(QString::number(ID_PT_ZOOM));
    m_zoomCombo->setEditable(true);
    m_zoomCombo->addItems({"25%", "50%", "75%", "100%", "200%", "500%", QStringLiteral("整页"), QStringLiteral("页宽")});
    m_zoomCombo->setCurrentText(m_defaults.zoomText);
    // Typed values are applied but not added to the lists, which keep their fixed entries.
    m_zoomCombo->setInsertPolicy(QComboBox::NoInsert);
    m_faceCombo->setInsertPolicy(QComboBox::NoInsert);
    m_sizeCombo->setInsertPolicy(QComboBox::NoInsert);
    // Applied when an item is chosen and when Enter is pressed in the edit.
    connect(m_faceCombo, &QComboBox::activated, this, [this] { SetFaceName(m_faceCombo->currentText()); });
    connect(m_faceCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { SetFaceName(m_faceCombo->currentText()); });
    connect(m_sizeCombo, &QComboBox::activated, this, [this] { SetFontSizeText(m_sizeCombo->currentText()); });
    // With NoInsert, a typed size that is not in the list, such as 13, raises no activated signal,
    // so Enter needs a handler of its own. The same holds for the other two combos.
    connect(m_sizeCombo->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { SetFontSizeText(m_sizeCombo->currentText()); });
    connect(m_zoomCombo, &QComboBox::activated, this, [this] { m_view->SetZoomText(m_zoomCombo->currentText()); });
    connect(m_zoomCombo->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { m_view->SetZoomText(m_zoomCombo->currentText()); });
    m_standardBar->addWidget(m_faceCombo);
    m_standardBar->addWidget(m_sizeCombo);
    m_standardBar->addWidget(m_zoomCombo);
    m_standardBar->addSeparator();
    add({ID_PT_BOLD, ID_PT_ITALIC, ID_PT_UNDERLINE});
    // Only the horizontal alignments get buttons; the vertical ones are reached by their
    // shortcuts.
    add({32839, 32840, 32841});
    m_standardBar->addWidget(ColourButton(ID_PT_TEXT_COLOR, QStringLiteral("文本"), m_defaults.textColor));
    m_standardBar->addWidget(ColourButton(ID_PT_PEN_COLOR, QStringLiteral("线条"), m_defaults.penColor));
    m_standardBar->addWidget(ColourButton(ID_PT_FILL_COLOR, QStringLiteral("填充"), m_defaults.fillColor));
    m_standardBar->addSeparator();
    add({ID_PT_LINE_WIDTH, ID_PT_LINE_DASH});
    for (int id : {32809, 32810, 32811, 32812, 32813, ID_PT_INSERT_IMAGE})
        m_standardBar->addAction(m_commands[id]);

    m_alignBar = new QToolBar(QStringLiteral("对齐"), this);
    m_alignBar->setObjectName(QStringLiteral("59501"));
    m_alignBar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, m_alignBar);
    for (int id : {32860, 32861, 32862, 32863})
        m_alignBar->addAction(m_commands[id]);
    m_alignBar->addSeparator();
    for (int id : {32864, 32865, 32866})
        m_alignBar->addAction(m_commands[id]);
    // The action's new check state is passed directly as the visibility. The queued
    // UpdateCommandUI then reads the state back from the bar.
    connect(m_commands[ID_PT_TOOLBAR], &QAction::triggered, m_standardBar, &QWidget::setVisible);
    connect(m_commands[ID_PT_ALIGN_BAR], &QAction::triggered, m_alignBar, &QWidget::setVisible);
}

// Fills the tool box with one page per item class plus fixed entries. Each entry carries the
// factory that the view's callback runs when the tool is placed on the page.
void CPTFrame::BuildObjectBar()
{
    m_objectBar = new QDockWidget(QStringLiteral("对象条"), this);
    m_objectBar->setObjectName(QString::number(ID_PT_OBJECT_BAR));
    m_toolBox = new CToolBox(m_objectBar);
    m_objectBar->setWidget(m_toolBox);
    m_toolBox->setMinimumWidth(180);
    m_objectBar->resize(200, 200);
    addDockWidget(Qt::LeftDockWidgetArea, m_objectBar);
    connect(m_commands[ID_PT_OBJECT_BAR], &QAction::triggered, m_objectBar, &QWidget::setVisible);
    connect(m_toolBox, &CToolBox::ToolClicked, this, &CPTFrame::OnToolClicked);

    // Tool 0 of every page is the pointer with no factory. OnToolClicked and ResetTool depend on
    // that index.
    auto page = [this](const QString &name) {
        const int index = m_toolBox->AddToolPage(name);
        m_toolBox->AddTool(index, QStringLiteral("选择指针"), 0, nullptr);
        return index;
    };
    // Adds one tool for each item of a class, named after the item. The entry whose name equals
    // skip is left out.
    auto addItems = [this](int index, const QString &itemClass, ToolFactory factory, const QString &skip) {
        CItemSet items;
        items.OpenClass(itemClass);
        for (; !items.IsEOF(); items.MoveNext()) {
            if (items.m_Name != skip)
                m_toolBox->AddTool(index, items.m_Name, 1, factory);
        }
    };
    try {
        addItems(page(QStringLiteral("基本信息")), QStringLiteral("基本信息"), CreateInfoItemObjects, QString());
        const int results = page(QStringLiteral("测试结果"));
        for (int i = 1; i <= 10; ++i)
            m_toolBox->AddTool(results, QStringLiteral("全血粘度%1").arg(i), 1, CreateViscObjects);
        m_toolBox->AddTool(results, QStringLiteral("粘度曲线"), 2, CreateChartObject);
        // The plain "全血粘度" item is skipped because the ten numbered entries above stand in for it.
        addItems(results, QStringLiteral("测试结果"), CreateResultItemObjects, QStringLiteral("全血粘度"));
        Recordset classes(CHemraRecordset::MainDatabase());
        classes.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT DISTINCT [Class] FROM [Items]"));
        // The names are collected first, so the item queries of the pages below do not run while
        // this recordset is being stepped through.
        QStringList names;
        for (; !classes.IsEOF(); classes.MoveNext())
            names << classes.GetFieldValue(0).text();
        for (const QString &name : names) {
            // The first two classes already have their pages, and "系统" gets none.
            if (name == QStringLiteral("基本信息") || name == QStringLiteral("测试结果") || name == QStringLiteral("系统"))
                continue;
            // The class goes to the query as a bound value.
            addItems(page(name), name, CreateResultItemObjects, QString());
        }
        const int misc = page(QStringLiteral("杂项"));
        m_toolBox->AddTool(misc, QStringLiteral("公司名称"), 1, CreateComNameObject);
        m_toolBox->AddTool(misc, QStringLiteral("分析结果"), 1, CreateAnalyseResultObjects);
        m_toolBox->AddTool(misc, QStringLiteral("报告时间"), 1, CreatePrintTimeObjects);
    } catch (const DaoException &e) {
        // The pages built so far stay.
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
    }
    // The first page and its pointer are added before the first query runs, so tool 0 on page 0
    // can be selected even after a database error.
    m_toolIndex = m_toolPage = 0;
    m_toolBox->SelectTool(0, 0);
}

// Any tool but the pointer switches the view to placing groups. The pointer entry only ends that
// mode: if a drawing tool such as the line is active, it stays active.
void CPTFrame::OnToolClicked()
{
    m_toolIndex = m_toolBox->LastClickedTool();
    m_toolPage = m_toolBox->LastClickedPage();
    if (m_toolIndex != 0)
        m_view->SetTool(CPTView::toolGroup);
    else if (m_view->GetTool() == CPTView::toolGroup)
        m_view->SetTool(CPTView::toolPointer);
    UpdateCommandUI();
}

// Returns to the pointer entry but stays on the current page, so the next tool can be taken from
// it. The view calls this through the owner callbacks.
void CPTFrame::ResetTool()
{
    m_toolIndex = 0;
    m_toolBox->SelectTool(0, m_toolPage);
    UpdateCommandUI();
}

void CPTFrame::ShowZoom(const QString &text)
{
    m_defaults.zoomText = text;
    // The view's signal is connected before the combo exists, hence the check. Setting the text
    // emits no activated signal, so the zoom is not sent back to the view.
    if (m_zoomCombo)
        m_zoomCombo->setCurrentText(text);
}

void CPTFrame::ApplyDefaults(CPTBase &object) const
{
    object.SetFaceName(m_defaults.faceName);
    object.SetFontSizeText(m_defaults.fontSize);
    object.SetBold(m_defaults.bold);
    object.SetItalic(m_defaults.italic);
    object.SetUnderline(m_defaults.underline);
    object.SetTextColor(m_defaults.textColor);
    object.SetAlignment(m_defaults.alignment);
    object.SetLineAlignment(m_defaults.lineAlignment);
    object.SetFillColor(m_defaults.fillColor);
    object.SetPenColor(m_defaults.penColor);
    object.SetDashStyle(m_defaults.dashStyle);
    // The default is kept in hundredths while objects take millimetres: 25 becomes 0.25.
    object.SetPenWidth(m_defaults.penWidth / 100.0f);
}

template <class Record, class Change> bool CPTFrame::ChangeSelection(Change change)
{
    if (m_doc->m_selection.empty())
        return false;
    // The record has to be made before the loop, while the objects still hold the values an undo
    // must bring back. The result tells callers whether there was a selection, and some of them
    // change the default only when there was none.
    m_doc->PushUndo(new Record(m_doc.get()));
    for (CPTBase *object : m_doc->m_selection)
        change(*object);
    m_view->Redraw();
    UpdateCommandUI();
    return true;
}

// Colours, face name and font size always become the new default, even when a selection is changed
// too. Style, alignment, line width and dash style differ: they change the default only without a
// selection.
void CPTFrame::SetTextColor(quint32 colour)
{
    m_defaults.textColor = colour;
    ChangeSelection<CPTUndoFont>([colour](CPTBase &o) { o.SetTextColor(colour); });
}

void CPTFrame::SetPenColor(quint32 colour)
{
    m_defaults.penColor = colour;
    ChangeSelection<CPTUndoPen>([colour](CPTBase &o) { o.SetPenColor(colour); });
}

void CPTFrame::SetFillColor(quint32 colour)
{
    m_defaults.fillColor = colour;
    ChangeSelection<CPTUndoBrush>([colour](CPTBase &o) { o.SetFillColor(colour); });
}

void CPTFrame::SetFaceName(const QString &name)
{
    m_defaults.faceName = name;
    ChangeSelection<CPTUndoFont>([&name](CPTBase &o) { o.SetFaceName(name); });
}

void CPTFrame::SetFontSizeText(const QString &text)
{
    // A size the template reader would refuse is never set.
    if (!CPTBase::IsSettableSize(CPTBase::FontSizeOf(text))) {
        AfxMessageBox(QStringLiteral("请输入一个介于 0 和 %1 之间的字号。").arg(CPTBase::kMaxValueMm), MB_ICONEXCLAMATION);
        if (m_sizeCombo)
            m_sizeCombo->setCurrentText(m_defaults.fontSize);
        // On refusal neither default nor selection is touched, and the combo goes back to the last
        // accepted text.
        return;
    }
    m_defaults.fontSize = text;
    ChangeSelection<CPTUndoFont>([&text](CPTBase &o) { o.SetFontSizeText(text); });
}

// The two member pointers name the getter and setter of one style, so bold, italic and underline
// share this code.
void CPTFrame::ToggleStyle(bool &fallback, bool (CPTBase::*is)() const, void (CPTBase::*set)(bool))
{
    // With a selection the first object decides, and the default stays.
    if (m_doc->m_selection.empty()) {
        fallback = !fallback;
        UpdateCommandUI();
        return;
    }
    // One value goes to the whole selection instead of flipping each object. If the first is bold
    // and the second is not, both end up not bold, and the next call makes both bold.
    const bool on = !(m_doc->m_selection.front()->*is)();
    ChangeSelection<CPTUndoFont>([on, set](CPTBase &o) { (o.*set)(on); });
}

void CPTFrame::OnBold()
{
    ToggleStyle(m_defaults.bold, &CPTBase::IsBold, &CPTBase::SetBold);
}

void CPTFrame::OnItalic()
{
    ToggleStyle(m_defaults.italic, &CPTBase::IsItalic, &CPTBase::SetItalic);
}

void CPTFrame::OnUnderline()
{
    ToggleStyle(m_defaults.underline, &CPTBase::IsUnderline, &CPTBase::SetUnderline);
}

void CPTFrame::SetAlignment(int alignment)
{
    if (!ChangeSelection<CPTUndoStringFormat>([alignment](CPTBase &o) { o.SetAlignment(alignment); }))
        m_defaults.alignment = alignment;
    // Needed for the case without a selection, where ChangeSelection returns before its own
    // refresh and the three buttons would keep the old mark.
    UpdateCommandUI();
}

void CPTFrame::SetLineAlignment(int alignment)
{
    if (!ChangeSelection<CPTUndoStringFormat>([alignment](CPTBase &o) { o.SetLineAlignment(alignment); }))
        m_defaults.lineAlignment = alignment;
    UpdateCommandUI();
}

void CPTFrame::SetLineWidth(int hundredths)
{
    if (hundredths < 0)
        return;
    // Objects get millimetres, so 50 sets 0.5. Zero is a valid width; only negative values mean
    // that nothing was chosen.
    if (!ChangeSelection<CPTUndoPen>([hundredths](CPTBase &o) { o.SetPenWidth(hundredths / 100.0f); }))
        m_defaults.penWidth = hundredths;
}

void CPTFrame::SetDashStyle(int style)
{
    if (style < 0)
        return;
    if (!ChangeSelection<CPTUndoPen>([style](CPTBase &o) { o.SetDashStyle(style); }))
        m_defaults.dashStyle = style;
}

// Aligns or resizes the selection to its first object, which itself stays unchanged. The order of
// selection therefore decides the result.
void CPTFrame::OnAlign(int id)
{
    auto &selection = m_doc->m_selection;
    // The actions are disabled for fewer than two objects, but this method is public and can be
    // called without them. Leaving here also avoids an undo step that changes nothing.
    if (selection.size() < 2)
        return;
    m_doc->PushUndo(new CPTUndoPos(m_doc.get()));
    const QRectF r = selection.front()->GetBounds();
    for (size_t i = 1; i < selection.size(); ++i) {
        QRectF b = selection[i]->GetBounds();
        // The move calls keep the size and the set calls keep the top left corner. With the first
        // object at x 10 and 40 wide, right-aligning one 15 wide puts its left edge at 10 + 40 -
        // 15 = 35.
        switch (id) {
        case 32860: b.moveLeft(r.x()); break;
        case 32861: b.moveLeft(r.x() + r.width() - b.width()); break;
        case 32862: b.moveTop(r.y()); break;
        case 32863: b.moveTop(r.y() + r.height() - b.height()); break;
        case 32864: b.setWidth(r.width()); break;
        case 32865: b.setHeight(r.height()); break;
        default: b.setSize(r.size()); break;
        }
        selection[i]->SetBounds(b, 0);
    }
    m_view->Redraw();
}

// Reads a picture file, places it at the top left corner of the page and selects it. Each failure
// leaves before the document is changed.
void CPTFrame::OnInsertImage()
{
    const QString path = CPrompter::instance().openFileName(this, QStringLiteral("插入图片"), QString(), QString());
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    // A picture for a page, not a poster: a file that claims more pixels is refused
    // before anything is decoded.
    constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;
    const QSize size = reader.size();
    QImage image;
    // The product is formed in 64 bits, since 70000 by 70000 would overflow an int. 8192 by 8192
    // is exactly the limit and passes. If the reader cannot tell the size, the image stays null
    // and the message below appears.
    if (size.isValid() && qint64(size.width()) * size.height() <= kMaxPixels)
        image = reader.read();
    auto picture = std::make_unique<CPTImage>();
    if (image.isNull() || !picture->SetPicture(image)) {
        AfxMessageBox(QStringLiteral("插入图片") + path + QStringLiteral(" 失败!"), MB_ICONSTOP);
        return;
    }
    // Twenty pixels a millimetre, smaller still where a side would pass what a template holds.
    float width = image.width() / 20.0f, height = image.height() / 20.0f;
    // Both sides are divided by the same factor to keep the proportions. 3000 by 1500 pixels give
    // 150 by 75 mm; a longer side of twice the limit would give a factor of 2 and halve both.
    if (const float over = std::max(width, height) / CPTBase::kMaxValueMm; over > 1.0f) {
        width /= over;
        height /= over;
    }
    picture->SetBoundsXYWH(0, 0, width, height, 0);
    // Taken before the move, because the document's list owns the picture afterwards. The undo
    // record and the view only refer to it by this pointer.
    CPTBase *raw = picture.get();
    m_doc->m_objects.push_back(std::move(picture));
    m_doc->PushUndo(new CPTUndoNew(m_doc.get(), raw));
    m_view->Select(raw, true);
    m_view->Redraw();
}

// Shows the first selected object's format, or the defaults without a selection. It can run before
// the bars are built, so they may be null. Bars are tested with isHidden(), since isVisible()
// would also be false while the window itself is not shown.
void CPTFrame::UpdateCommandUI()
{
    const auto &selection = m_doc->m_selection;
    const CPTBase *first = selection.empty() ? nullptr : selection.front();
    // With checked left at -1 the mark is not touched, and an id without an action is skipped.
    // setChecked does not emit triggered, so a refresh never carries out a command.
    auto set = [this](int id, bool enabled, int checked = -1) {
        if (QAction *a = m_commands.value(id)) {
            a->setEnabled(enabled);
            if (checked >= 0)
                a->setChecked(checked == 1);
        }
    };
    set(ID_PT_UNDO, m_doc->CanUndo());
    set(ID_PT_REDO, m_doc->CanRedo());
    for (int id : {ID_PT_CUT, ID_PT_COPY, ID_PT_CLEAR})
        set(id, !selection.empty());
    set(ID_PT_PASTE, m_view->CanPaste());
    set(ID_PT_BOLD, true, first ? first->IsBold() : m_defaults.bold);
    set(ID_PT_ITALIC, true, first ? first->IsItalic() : m_defaults.italic);
    set(ID_PT_UNDERLINE, true, first ? first->IsUnderline() : m_defaults.underline);
    // Exactly the button whose offset equals the alignment value is checked, so each group of
    // three behaves like radio buttons with values 0 to 2.
    for (int i = 0; i < 3; ++i) {
        set(ID_PT_ALIGN_NEAR + i, true, (first ? first->GetAlignment() : m_defaults.alignment) == i);
        set(ID_PT_VALIGN_NEAR + i, true, (first ? first->GetLineAlignment() : m_defaults.lineAlignment) == i);
    }
    for (int i = 0; i < 5; ++i)
        set(ID_PT_TOOL_POINTER + i, true, m_view->GetTool() == i);
    for (int id = ID_PT_ALIGN_LEFT; id <= ID_PT_SAME_SIZE; ++id)
        set(id, selection.size() >= 2);
    set(ID_PT_RULER, true, m_view->RulerSize() > 0);
    set(ID_PT_GRID, true, m_view->GridShown());
    set(ID_PT_TOOLBAR, true, !m_standardBar || !m_standardBar->isHidden());
    set(ID_PT_ALIGN_BAR, true, !m_alignBar || !m_alignBar->isHidden());
    set(ID_PT_OBJECT_BAR, true, !m_objectBar || !m_objectBar->isHidden());
}

// False means that nothing was saved, whether the write failed or the user cancelled the name
// dialog. closeEvent relies on this to keep the window open.
bool CPTFrame::Save()
{
    if (m_path.isEmpty())
        return SaveAs();
    return m_doc->OnSaveDocument(m_path);
}

bool CPTFrame::SaveAs()
{
    // The suggested name for a new template is the folder and the title joined without a separator
    // between them, so the folder text has to end with one.
    const QString folder = m_library ? m_library->Folder() : QString();
    QString path = CPrompter::instance().saveFileName(this, QStringLiteral("另存为"),
                                                      m_path.isEmpty() ? folder + Title() : m_path,
                                                      kTemplateFilter);
    if (path.isEmpty())
        return false;
    // "report" becomes "report.ptp", while a name that already has a suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".ptp");
    if (!m_doc->OnSaveDocument(path))
        return false;
    // The new path is taken over only after a successful write. After a failure the window keeps
    // its old name, and the next Save still goes to the old file.
    m_path = path;
    UpdateCaption();
    return true;
}

// The chosen file is handed to the library and not loaded into this window, whose document stays
// as it is.
void CPTFrame::OpenOtherTemplate()
{
    const QString path = CPrompter::instance().openFileName(
        this, QStringLiteral("打开"), m_library ? m_library->Folder() : QString(),
        kTemplateFilter);
    if (!path.isEmpty() && m_library)
        m_library->OpenTemplateFile(path);
}

void CPTFrame::closeEvent(QCloseEvent *event)
{
    if (m_doc->IsModified()) {
        const int answer = AfxMessageBox(QStringLiteral("是否保存对 %1 的更改?").arg(Title()),
                                         MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        // Cancel keeps the window open, and so does Yes when the save fails or its name dialog is
        // cancelled. No falls through and closes without saving.
        if (answer == IDCANCEL || (answer == IDYES && !Save())) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // Sent only when the close goes ahead, after any saving is done.
    emit Closed();
}
