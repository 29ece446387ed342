/*
 * Lets the operator add search criteria as rows of field name and value. The names offered are
 * read from the database once at construction. OnSave keeps the grid growing by one empty row as
 * cells are committed, Rows() hands the finished pairs to the caller, and showing the view again
 * starts with a blank grid.
 */
#include "screens/CQueryAdvanceView.h"

#include "model/CHemraRecordset.h"
#include "platform/DaoException.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>

namespace {

// Names left out of the offered list; they must match the Name texts in the Items table exactly.
const QStringList kFormFields = {
    QStringLiteral("姓名"), QStringLiteral("年龄"), QStringLiteral("序号"), QStringLiteral("日期"),
    QStringLiteral("时间"), QStringLiteral("性别"), QStringLiteral("病历号"),
};

} // namespace

CQueryAdvanceView::CQueryAdvanceView(QWidget *parent) : CCustomStringView(parent)
{
    SetCols(2);
    SetRows(1);
    EnableEdit(true);
    EnableChangeWidth(true);
    EnableChangeHeight(false);
    EnableMultiSelect(false);
    setFrameShape(QFrame::NoFrame);
    LoadOfferedFields();
}

// Starts from an empty list, so it can be called again. Without a database the list stays empty,
// and after an error it holds the names read so far.
void CQueryAdvanceView::LoadOfferedFields()
{
    m_fields.clear();
    Database *db = CHemraRecordset::MainDatabase();
    if (!db)
        return;
    try {
        Recordset items(db);
        items.Open(Recordset::dbOpenSnapshot,
                   QStringLiteral("SELECT Name FROM Items WHERE Class = ? ORDER BY [Order]"),
                   {DaoValue(QStringLiteral("基本信息"))});
        for (; !items.IsEOF(); items.MoveNext()) {
            const QString name = items.GetFieldValue(0).text();
            if (!name.isEmpty() && !kFormFields.contains(name))
                m_fields << name;
        }
    } catch (const DaoException &) {
        // No names to offer: the operator may still type one.
    }
}

void CQueryAdvanceView::ResetGrid()
{
    ResetContent();
    SetRows(1);
    SelectCell(0, 0);
    SetFocusCell(0, 0);
    EditCell(0, 0);
    viewport()->update();
}

// Drops rows without a field name, even if they hold a value, which also removes the empty last
// row. A field named twice is returned twice.
QList<QPair<QString, QString>> CQueryAdvanceView::Rows()
{
    Save(false);
    QList<QPair<QString, QString>> rows;
    for (int row = 0; row < GetRows(); ++row) {
        const QString field = GetCellText(row, 0);
        if (!field.isEmpty())
            rows.append({field, GetCellText(row, 1)});
    }
    return rows;
}

QWidget *CQueryAdvanceView::CreateEdit(int row, int col, QRect &rect, unsigned id)
{
    if (col != 0)
        return CCustomStringView::CreateEdit(row, col, rect, id);
    auto *box = new QComboBox(viewport());
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Sorts a copy, so OfferedFields() keeps the database order.
    QStringList sorted = m_fields;
    sorted.sort();
    box->addItems(sorted);
    box->setGeometry(rect);
    // The list drops below the cell, at least 120 pixels wide.
    box->view()->setMinimumWidth(std::max(120, rect.width()));
    // Fits the list into about 200 pixels: a font height of 16 gives rows of 20 and so 10 visible
    // items.
    box->setMaxVisibleItems(200 / std::max(1, box->fontMetrics().height() + 4));
    return box;
}

// Writes the trimmed text into the cell first, because the check below reads both cells back. Only
// a last row that isn't empty adds a new one.
bool CQueryAdvanceView::OnSave(int row, int col, QString &text)
{
    text = text.trimmed();
    SetCellText(row, col, text);
    if (row == GetRows() - 1 && (!GetCellText(row, 0).isEmpty() || !GetCellText(row, 1).isEmpty()))
        SetRows(GetRows() + 1);
    return true;
}

void CQueryAdvanceView::showEvent(QShowEvent *event)
{
    CCustomStringView::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not wipe the criteria.
    if (!event->spontaneous())
        ResetGrid();
}

// The temporary painter ends with its statement, before the base class paints on the same
// viewport.
void CQueryAdvanceView::paintEvent(QPaintEvent *event)
{
    // The form's background shows behind the cells.
    QPainter(viewport()).fillRect(viewport()->rect(), parentWidget() ? parentWidget()->palette().window()
                                                                       : palette().window());
    CCustomStringView::paintEvent(event);
}
