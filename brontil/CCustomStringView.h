#pragma once

#include "brontil/CCustomGridView.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

// The text grid: each cell holds a text and a 32-bit item value, stored sparsely per row,
// and the focus cell is edited in place through one editor laid over it. Derived screens
// fill cells with SetCellText/SetCellData, colour them in OnDrawCell, supply other
// editors in CreateEdit and check and store edited values in OnSave.
//
// Enter commits and steps down, Esc reloads the stored text, Tab and the arrows leave the
// editor at its edges. Moving the focus to another cell commits; an editor that merely
// loses the keyboard focus keeps its text uncommitted. GUI thread only.
class CCustomStringView : public CCustomGridView
{
    Q_OBJECT

public:
    // Object name of the in-place editor, whatever kind CreateEdit made.
    static constexpr unsigned kEditId = 0xEFF0;

    explicit CCustomStringView(QWidget *parent = nullptr);
    ~CCustomStringView() override;

    // Content. Reads of a missing row or column give "" and 0; writes create what is
    // missing; a negative index throws std::out_of_range.
    void SetCellText(int row, int col, const QString &text);
    QString GetCellText(int row, int col) const;
    void SetCellData(int row, int col, quint32 value);
    quint32 GetCellData(int row, int col) const;
    virtual void ResetContent();

    // Qt alignment and text flags of the default cell painting; single-line text is cut
    // with an ellipsis at its end.
    void SetDrawTextFlag(int flags) { m_nDrawTextFlags = flags; }
    void EnableEdit(bool on) { m_bEdit = on; }

    // The in-place editor, or nullptr.
    QWidget *GetEditWnd() const;

    // Editing hooks.
    virtual void EditCell(int row, int col);
    // Makes an editor on the client rectangle as a child of viewport(); nullptr when none
    // can be made. The default is a frameless line edit. The view clips the editor to the
    // scrolling cells, as it clips them.
    virtual QWidget *CreateEdit(int row, int col, QRect &rect, unsigned id);
    // Checks (and may change) an edited text; false refuses it.
    virtual bool OnSave(int row, int col, QString &text);
    virtual void OnOK();
    virtual void OnCancel();

    // The frame tells the view it was deactivated (false) or activated: deactivation
    // commits the editor and leaves it open.
    virtual void OnActivateView(bool activate);
    // Commits and drops the editor while derived hooks still run; closing the view calls
    // it. A pending edit is also committed when the view's window closes or the view is
    // taken out of its parent, so an owner that deletes the view loses nothing.
    void OnDestroy();
    // Takes a new cell font: every row becomes its pixel height + 8 high.
    void OnSetFont(const QFont &font);

    // Grid hooks.
    void OnDrawCell(QPainter *painter, int row, int col, const QRect &inner,
                    unsigned state) override;
    void OnFocusCellChange(CGridCood *oldFocus, CGridCood *newFocus) override;
    void OnRowHeightChange(int row, int height) override;
    void OnColWidthChange(int col, int width) override;
    void InsertRowAt(int row) override;
    void InsertColAt(int col) override;
    void RemoveRowAt(int row) override;
    void RemoveColAt(int col) override;
    void GetCellTip(int row, int col, QString &tip) override;

    // Per row: the texts (values) of its cells by column, or null. Owned by the view.
    std::vector<std::unique_ptr<QStringList>> m_rowTexts;
    std::vector<std::unique_ptr<QList<quint32>>> m_rowData;
    int m_nDrawTextFlags;
    bool m_bEdit = true;
    QFont m_cellFont;

protected:
    QStringList *GetRowStringArray(int row) const;
    QList<quint32> *GetRowDWordArray(int row) const;
    // Commits the editor's text to the focus cell through OnSave; hides the editor when
    // asked or when OnSave refuses.
    void Save(bool hide);

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

    // Drops the editor without saving its text.
    void DestroyEditor();

private:
    void ClipEditor();
    // Follows the window the view sits in, for its close.
    void WatchWindow();
    QPointer<QWidget> m_watchedWindow;
    bool RouteKey(QWidget *target, QKeyEvent *event);
};
