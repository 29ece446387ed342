/*
 * Gives the owner-drawn grid a text and a 32-bit number per cell, and edits the text in place with
 * one editor widget laid over the focus cell. Both tables are sparse: a row's list exists only
 * once something is set in it, and whatever is absent reads as an empty text or 0. When the focus
 * cell is about to change, the base grid's hook leads to EditCell, which saves and drops the old
 * editor and opens one on the new cell; this works only while m_focus still names the old cell.
 * Keys typed in the editor come back through eventFilter and RouteKey to the base grid's key
 * rules. Pending text is also committed when the view or its window closes and before the view
 * gets a new parent.
 */
#include "brontil/CCustomStringView.h"

#include "brontil/SongFont.h"
#include "platform/TsanHandOver.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPainter>

#include <stdexcept>

namespace {

// The object name is what marks a widget as the current editor: GetEditWnd looks it up by this
// name and no pointer is kept. Clearing the name is enough to make the view forget an editor.
const QString kEditName = QStringLiteral("0xEFF0");

// The "window text" of an editor of any kind.
QString EditorText(const QWidget *editor)
{
    if (auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    if (auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    // Other widget classes are read through their Qt user property. A class without one yields an
    // empty text.
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user.read(editor).toString() : QString();
}

void SetEditorText(QWidget *editor, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A combo box that isn't editable can only pick an entry already in its list; a text that
        // matches none leaves its choice unchanged.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentText(text);
    } else {
        const QMetaProperty user = editor->metaObject()->userProperty();
        if (user.isValid())
            user.write(editor, text);
    }
}

void SelectAllText(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void CheckCell(int row, int col)
{
    // Only negative indexes are refused. There is no upper limit because the setters grow the
    // tables and the getters treat what lies beyond them as empty.
    if (row < 0 || col < 0)
        throw std::out_of_range("negative cell index");
}

template <typename Table>
void GrowTo(Table &table, size_t size)
{
    // Tables only grow here. New row slots are null pointers, which count as empty rows.
    if (table.size() < size)
        table.resize(size);
}

} // namespace

CCustomStringView::CCustomStringView(QWidget *parent)
    : CCustomGridView(parent)
    , m_nDrawTextFlags(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine)
    , m_cellFont(MakeSongFont(9))
{
    // The base grid paints selection, focus, lines and header faces, so OnDrawCell here has only
    // the text to draw.
    m_bDefaultDraw = true;
    m_bChangeHeight = true;
    m_bChangeWidth = true;
    m_bMultiSelect = true;
}

CCustomStringView::~CCustomStringView() = default;

// ---- content -----------------------------------------------------------------------

void CCustomStringView::SetCellText(int row, int col, const QString &text)
{
    CheckCell(row, col);
    // Storage grows to fit the index whatever GetRows says. Setting row 5, column 2 in an empty
    // table makes six slots, of which 0 to 4 stay null, and gives row 5 three strings. Nothing is
    // repainted here.
    GrowTo(m_rowTexts, size_t(row) + 1);
    auto &texts = m_rowTexts[row];
    if (!texts)
        texts = std::make_unique<QStringList>();
    while (texts->size() <= col)
        texts->append(QString());
    (*texts)[col] = text;
    // An editor open on this cell must take the new text too, or the next Save would write its old
    // text back over it.
    if (QWidget *editor = GetEditWnd(); editor && m_focus.row == row && m_focus.col == col)
        SetEditorText(editor, text);
}

QString CCustomStringView::GetCellText(int row, int col) const
{
    CheckCell(row, col);
    const QStringList *texts = GetRowStringArray(row);
    return texts && col < texts->size() ? texts->at(col) : QString();
}

void CCustomStringView::SetCellData(int row, int col, quint32 value)
{
    CheckCell(row, col);
    // The numbers grow on their own, apart from the texts, so a row may have one list and not the
    // other.
    GrowTo(m_rowData, size_t(row) + 1);
    auto &values = m_rowData[row];
    if (!values)
        values = std::make_unique<QList<quint32>>();
    while (values->size() <= col)
        values->append(0);
    (*values)[col] = value;
}

quint32 CCustomStringView::GetCellData(int row, int col) const
{
    CheckCell(row, col);
    const QList<quint32> *values = GetRowDWordArray(row);
    return values && col < values->size() ? values->at(col) : 0;
}

QStringList *CCustomStringView::GetRowStringArray(int row) const
{
    // The list stays owned by the table. The pointer survives growth of the table, since the lists
    // are held by unique_ptr, but not ResetContent or the removal of its row. Null means that
    // nothing was ever stored in the row.
    return row >= 0 && size_t(row) < m_rowTexts.size() ? m_rowTexts[row].get() : nullptr;
}

QList<quint32> *CCustomStringView::GetRowDWordArray(int row) const
{
    return row >= 0 && size_t(row) < m_rowData.size() ? m_rowData[row].get() : nullptr;
}

void CCustomStringView::ResetContent()
{
    // Only the content goes; the row and column counts and sizes stay as they are.
    m_rowTexts.clear();
    m_rowData.clear();
}

void CCustomStringView::GetCellTip(int row, int col, QString &tip)
{
    tip = GetCellText(row, col);
}

// ---- rows and columns --------------------------------------------------------------

void CCustomStringView::InsertRowAt(int row)
{
    CCustomGridView::InsertRowAt(row);
    if (row < 0)
        return;
    // A slot is needed only when stored rows have to move down. With three stored rows, inserting
    // at 1 shifts two of them, while inserting at 3 or later changes nothing because those rows
    // are empty anyway.
    if (size_t(row) < m_rowTexts.size())
        m_rowTexts.insert(m_rowTexts.begin() + row, nullptr);
    if (size_t(row) < m_rowData.size())
        m_rowData.insert(m_rowData.begin() + row, nullptr);
}

void CCustomStringView::InsertColAt(int col)
{
    CCustomGridView::InsertColAt(col);
    if (col < 0)
        return;
    for (int row = 0; row < GetRows(); ++row) {
        // A row whose list is shorter than col has nothing to shift. When col equals the size, an
        // empty entry is appended.
        if (QStringList *texts = GetRowStringArray(row); texts && col <= texts->size())
            texts->insert(col, QString());
        if (QList<quint32> *values = GetRowDWordArray(row); values && col <= values->size())
            values->insert(col, 0);
    }
}

void CCustomStringView::RemoveRowAt(int row)
{
    // The range is tested first, so a bad index changes neither the base grid nor the tables.
    if (row < 0 || row >= GetRows())
        return;
    CCustomGridView::RemoveRowAt(row);
    if (size_t(row) < m_rowTexts.size())
        m_rowTexts.erase(m_rowTexts.begin() + row);
    if (size_t(row) < m_rowData.size())
        m_rowData.erase(m_rowData.begin() + row);
}

void CCustomStringView::RemoveColAt(int col)
{
    if (col < 0 || col >= GetCols())
        return;
    CCustomGridView::RemoveColAt(col);
    // The lists differ in length, so each one is tested by itself; a list that ends before col has
    // no entry to lose.
    for (auto &texts : m_rowTexts)
        if (texts && col < texts->size())
            texts->removeAt(col);
    for (auto &values : m_rowData)
        if (values && col < values->size())
            values->removeAt(col);
}

void CCustomStringView::OnRowHeightChange(int row, int)
{
    // Running EditCell on the focus cell again takes its same-cell path, which fits the existing
    // editor to the new size instead of creating another.
    if (m_bEdit && GetEditWnd() && row == m_focus.row)
        EditCell(m_focus.row, m_focus.col);
}

void CCustomStringView::OnColWidthChange(int col, int)
{
    if (m_bEdit && GetEditWnd() && col == m_focus.col)
        EditCell(m_focus.row, m_focus.col);
}

// ---- painting and font -------------------------------------------------------------

void CCustomStringView::OnDrawCell(QPainter *painter, int row, int col, const QRect &inner,
                                   unsigned)
{
    // The text starts 3 pixels in, the same margin CreateEdit gives its line editor. A cell whose
    // inner width is 3 or less therefore draws nothing.
    QRect box = inner;
    box.setLeft(box.left() + 3);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // The font has to be set before the metrics are taken, since the shortening below measures
    // with it. Only single-line text is shortened; with other flags drawText gets the full text.
    painter->setFont(m_cellFont);
    QString text = GetCellText(row, col);
    if (m_nDrawTextFlags & Qt::TextSingleLine)
        text = painter->fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    painter->drawText(box, m_nDrawTextFlags, text);
}

void CCustomStringView::OnSetFont(const QFont &font)
{
    m_cellFont = font;
    // pixelSize is -1 for a font given in points, so the size is then worked out from the screen
    // resolution: 9 points at 96 dpi are 12 pixels, which makes rows 20 high.
    const int pixels = font.pixelSize() > 0
                           ? font.pixelSize()
                           : qRound(font.pointSizeF() * logicalDpiY() / 72.0);
    m_nDefRowHeight = pixels + 8;
    // Every row takes the new height, including rows that were sized one by one. The heights are
    // written directly, so OnRowHeightChange doesn't run and the scroll size has to be updated by
    // hand.
    for (int &height : m_rowHeights)
        height = m_nDefRowHeight;
    UpdateScrollSize();
    viewport()->update();
}

void CCustomStringView::changeEvent(QEvent *event)
{
    // Only a font set on this widget itself counts. A font change inherited from a parent leaves
    // the cell font and the row heights alone.
    if (event->type() == QEvent::FontChange && testAttribute(Qt::WA_SetFont))
        OnSetFont(font());
    CCustomGridView::changeEvent(event);
}

// ---- editing -----------------------------------------------------------------------

QWidget *CCustomStringView::GetEditWnd() const
{
    return findChild<QWidget *>(kEditName);
}

void CCustomStringView::OnFocusCellChange(CGridCood *, CGridCood *newFocus)
{
    // Without edit mode the request passes through unchanged and no editor is opened.
    if (!m_bEdit)
        return;
    // A click on a header cell edits the first cell below (or right of) it.
    newFocus->row = std::max(newFocus->row, m_nFixedRows);
    newFocus->col = std::max(newFocus->col, m_nFixedCols);
    EditCell(newFocus->row, newFocus->col);
}

void CCustomStringView::EditCell(int row, int col)
{
    // For the focus cell itself an open editor is kept and placed anew. For another cell the old
    // text is saved first, while m_focus still points at its cell, and the old editor is then
    // dropped.
    const bool sameCell = row == m_focus.row && col == m_focus.col;
    QWidget *editor = GetEditWnd();
    if (!sameCell) {
        Save(true);
        DestroyEditor();
        editor = nullptr;
    }
    if (!IsInsideGrid(row, col))
        return;
    // The editor covers the cell's inner box in client coordinates, so the grid lines around it
    // stay visible.
    QRect rect = LPtoDP(GetCellRect(row, col).adjusted(1, 1, -1, -1));
    if (sameCell && editor) {
        editor->setGeometry(rect);
        editor->show();
    } else {
        editor = CreateEdit(row, col, rect, kEditId);
        if (editor) {
            // From here on GetEditWnd finds the widget, and its key presses reach RouteKey through
            // the event filter.
            editor->setObjectName(kEditName);
            editor->installEventFilter(this);
        }
    }
    // A null editor means that the cell can't be edited, so the grid itself keeps the keyboard.
    if (!editor) {
        setFocus();
        return;
    }
    ClipEditor();
    editor->setFont(m_cellFont);
    SetEditorText(editor, GetCellText(row, col));
    SelectAllText(editor);
    editor->setFocus();
}

QWidget *CCustomStringView::CreateEdit(int, int, QRect &rect, unsigned)
{
    auto *edit = new QLineEdit(viewport());
    edit->setFrame(false);
    edit->setTextMargins(3, 0, 0, 0);
    edit->setGeometry(rect);
    edit->show();
    return edit;
}

bool CCustomStringView::OnSave(int, int, QString &)
{
    // The default accepts every text. Returning false rejects the entry, and since the text is
    // passed by reference, the value left in it is what gets stored.
    return true;
}

void CCustomStringView::Save(bool hide)
{
    if (!IsInsideGrid(m_focus.row, m_focus.col))
        return;
    QWidget *editor = GetEditWnd();
    // A hidden editor holds nothing pending: it was either saved with hide set or rejected.
    if (!editor || editor->isHidden())
        return;
    QString text = EditorText(editor);
    // The focus is noted before hide(), because Qt takes it away from a widget that is being
    // hidden.
    const bool hadFocus = editor->hasFocus();
    // An accepted text is stored, and the editor stays open unless hide is set. A rejected one is
    // dropped and the editor hidden in both cases, so the cell shows its old text again.
    if (OnSave(m_focus.row, m_focus.col, text)) {
        SetCellText(m_focus.row, m_focus.col, text);
        if (!hide)
            return;
    }
    editor->hide();
    if (hadFocus)
        setFocus();
    InvalidateCell(m_focus.row, m_focus.col);
}

void CCustomStringView::DestroyEditor()
{
    QWidget *editor = GetEditWnd();
    if (!editor)
        return;
    // The editor may be inside one of its own event handlers (a Tab it passed on), so it
    // is only unnamed and hidden here and deleted once control is back in the event loop.
    editor->removeEventFilter(this);
    // Without its name the dying editor can't be returned by GetEditWnd, so EditCell may create
    // the next one at once while this one waits for deletion.
    editor->setObjectName(QString());
    editor->hide();
    editor->deleteLater();
}

void CCustomStringView::OnOK()
{
    // The text is saved before the move. If there is no cell below, HandleKey returns without a
    // change and the editor stays open on the same cell.
    Save(false);
    HandleKey(Qt::Key_Down, Qt::NoModifier);
}

void CCustomStringView::OnCancel()
{
    QWidget *editor = GetEditWnd();
    if (!editor || editor->isHidden())
        return;
    // Cancelling puts the stored text back and selects it; the editor stays open.
    SetEditorText(editor, GetCellText(m_focus.row, m_focus.col));
    SelectAllText(editor);
    editor->setFocus();
}

void CCustomStringView::OnActivateView(bool activate)
{
    // Losing activation commits the text but leaves an accepted editor open, so work can go on in
    // it later.
    if (!activate)
        Save(false);
}

void CCustomStringView::OnDestroy()
{
    // The text is saved while the editor still exists. Unlike DestroyEditor, this deletes the
    // widget at once, so it must not be reached from one of the editor's own event handlers.
    Save(true);
    if (QWidget *editor = GetEditWnd()) {
        editor->setObjectName(QString());
        delete editor;
    }
}

void CCustomStringView::closeEvent(QCloseEvent *event)
{
    OnDestroy();
    CCustomGridView::closeEvent(event);
}

void CCustomStringView::focusInEvent(QFocusEvent *event)
{
    CCustomGridView::focusInEvent(event);
    // Keyboard focus given to the grid passes on to an open editor. The hidden test matters to
    // Save, which hides the editor and then calls setFocus on the grid.
    if (QWidget *editor = GetEditWnd(); m_bEdit && editor && !editor->isHidden())
        editor->setFocus();
}

void CCustomStringView::scrollContentsBy(int dx, int dy)
{
    // The editor is a child widget and not painted content, so it is moved by the same distance as
    // the cells. Its mask is then worked out again, since it may have slid under a header or out
    // from under one.
    if (QWidget *editor = GetEditWnd())
        editor->move(editor->pos() + QPoint(dx, dy));
    CCustomGridView::scrollContentsBy(dx, dy);
    ClipEditor();
}

void CCustomStringView::resizeEvent(QResizeEvent *event)
{
    CCustomGridView::resizeEvent(event);
    ClipEditor();
}

// The editor scrolls with its cell: like the cells, it shows only where it lies outside
// the fixed header rows and columns (and inside the viewport).
void CCustomStringView::ClipEditor()
{
    QWidget *editor = GetEditWnd();
    // The arithmetic below is in viewport coordinates, so it holds only for an editor that is a
    // direct child of the viewport.
    if (!editor || editor->parentWidget() != viewport())
        return;
    const QRect cells(QPoint(GetFixedWidth(), GetFixedHeight()), viewport()->rect().bottomRight());
    // The visible part is shifted into the editor's own coordinates, as setMask expects. With
    // headers 60 wide and an editor at x 40 that is 80 wide, pixels 60 to 119 are visible, which
    // gives a mask from 20 to 79.
    const QRect visible = editor->geometry().intersected(cells).translated(-editor->pos());
    if (visible == editor->rect())
        editor->clearMask();
    else if (visible.isEmpty())
        editor->setMask(QRegion(-1, -1, 1, 1));   // wholly under the header: nothing shows
    else
        editor->setMask(visible);
}

// A pending edit is committed while the derived view still lives: when the window the
// view sits in closes, and when the view is taken out of its frame. The owner need not
// call OnDestroy first.
bool CCustomStringView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentAboutToChange:
        Save(false);
        break;
    case QEvent::ParentChange:
    case QEvent::Show:
        // Show matters as well as ParentChange: when an ancestor moves to another window, the
        // view's own parent stays the same and only the later show reveals the new window.
        WatchWindow();
        break;
    default:
        break;
    }
    return CCustomGridView::event(event);
}

void CCustomStringView::WatchWindow()
{
    QWidget *top = window();
    if (top == m_watchedWindow)
        return;
    // The filter leaves the previous window first, so closing a window the view no longer sits in
    // doesn't trigger a save.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top != this ? top : nullptr;   // a top-level view has its closeEvent
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}

// ---- key routing -------------------------------------------------------------------

bool CCustomStringView::RouteKey(QWidget *target, QKeyEvent *event)
{
    // The result tells whether the key was used up. False leaves it to the receiver: the editor
    // handles it itself, or keyPressEvent passes it to the base grid.
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OnOK();
        return true;
    }
    if (key == Qt::Key_Escape) {
        OnCancel();
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        HandleKey(key, event->modifiers());
        return true;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    QWidget *editor = GetEditWnd();
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (editor && !line)
        return false; // a drop-down list keeps its arrows
    // Without an editor each arrow moves the focus cell. In a line editor Up and Down do so as
    // well, while Left and Right first belong to the caret.
    bool move = !editor || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!move) {
        // The caret of the window the key went to decides whether the key leaves it.
        auto *caret = qobject_cast<QLineEdit *>(target);
        int start = 0;
        int end = 0;
        int length = 0;
        if (caret) {
            length = int(caret->text().size());
            start = caret->hasSelectedText() ? int(caret->selectionStart())
                                             : int(caret->cursorPosition());
            end = caret->hasSelectedText() ? start + int(caret->selectedText().size()) : start;
        }
        // Left leaves the cell when the caret or the selection starts at 0; Right leaves only with
        // no selection and the caret at the end. With "abc" fully selected, start is 0 and end is
        // 3, so Left moves to the next cell over while Right stays in the text.
        move = (key == Qt::Key_Left && start == 0)
               || (key == Qt::Key_Right && start == end && end == length);
    }
    if (!move)
        return false;
    HandleKey(key, event->modifiers());
    return true;
}

bool CCustomStringView::eventFilter(QObject *watched, QEvent *event)
{
    // The watched window's messages are posted from other threads (CMailbox::post): this
    // filter reads them before the window's own handler does.
    TsanAcquire(event);
    // The close event is only watched, not consumed. The window may still refuse to close, so the
    // editor is left open after the save.
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        Save(false);
    // A key that RouteKey doesn't use returns false here and goes on to the editor as normal
    // typing.
    if (event->type() == QEvent::KeyPress && watched == GetEditWnd())
        return RouteKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::ShortcutOverride && watched == GetEditWnd()) {
        // Enter and Esc belong to the grid, not to a dialog's default buttons.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which the
            // branch above then routes to OnOK or OnCancel.
            event->accept();
            return true;
        }
    }
    return CCustomGridView::eventFilter(watched, event);
}

void CCustomStringView::keyPressEvent(QKeyEvent *event)
{
    // During a drag the routing is skipped, so that Escape reaches the base grid and ends the
    // tracking instead of being taken by OnCancel.
    if (IsTracking() || !RouteKey(this, event))
        CCustomGridView::keyPressEvent(event);
}
