/*
 * Shows the document's positions as rows, with state, sample kind, serial number, one result
 * column for each shear rate and a plasma column. OnInitialUpdate has to run first: it builds the
 * columns and the rate and range lists that the other methods index by column. RefreshRow then
 * rebuilds a row from the position and today's test record, both on document notifications and
 * after edits. OnSave sends an edit to the serial, result or plasma save, which write to the
 * document or the database and replace a refused text with the one to show. Row 0 holds the
 * headers, so position p is in row p + 1.
 */
#include "screens/CHoleGrid.h"

#include "document/CHemraDoc.h"
#include "model/AppSettings.h"
#include "model/CItemSet.h"
#include "model/CShearRateSet.h"
#include "model/CViscSet.h"
#include "model/ModelTable.h"
#include "model/NormalRange.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "screens/CItemMenuEx.h"
#include "screens/IScreenHost.h"

#include <QApplication>
#include <QDate>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

const QColor kWholeBloodColour(250, 44, 3);
const QColor kPlasmaColour(255, 170, 68);
const QColor kDoneColour(178, 241, 150);
const QColor kMenuHighlight(49, 106, 197);

// Red is in the lowest byte and blue in the third, the reverse of Qt's own packed colours:
// 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor FromColorRef(int value)
{
    const quint32 bgr = quint32(value);
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Cell data is unsigned, so a negative comparison is stored by its bits: -1 becomes 0xFFFFFFFF,
// and Comparison turns it back into -1.
quint32 DataWord(int comparison)
{
    return quint32(qint32(comparison));
}

int Comparison(quint32 word)
{
    return int(qint32(word));
}

} // namespace

// Without a document given, the shared instance is taken; that may be null as well, which is why
// the methods check m_doc.
CHoleGrid::CHoleGrid(QWidget *parent, CHemraDoc *doc)
    : CCustomStringView(parent), m_doc(doc ? doc : CHemraDoc::instance())
{
    m_bDefaultDraw = true;
    m_bChangeWidth = true;
    m_clrGrid = QColor(191, 219, 255);
    m_clrFixed = ScreenHost::AppearanceColour();
    SetDrawTextFlag(Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine);
    // From here on the document can call OnUpdate; the destructor takes the view off again so that
    // the document keeps no pointer to a dead grid.
    if (m_doc)
        m_doc->AddView(this);
}

CHoleGrid::~CHoleGrid()
{
    OnDestroy();
    if (m_doc)
        m_doc->RemoveView(this);
}

QString CHoleGrid::StateText(int state, quint32 code, bool overLimit, bool stopped)
{
    // A stopped position shows this whatever its state number says.
    if (stopped)
        return QStringLiteral("已停止");
    // Kinds other than 0 share the plasma wording. It matters in states 2 and 3 only, where whole
    // blood is mixed while plasma is already being loaded.
    const bool plasma = SampleKind(code) != 0;
    switch (state) {
    case 0:
        return QStringLiteral("空闲");
    case 1:
        return QStringLiteral("待测");
    case 2:
        return plasma ? QStringLiteral("加样") : QStringLiteral("混匀");
    case 3:
        return plasma ? QStringLiteral("加样") : QStringLiteral("混匀完成");
    case 4:
        return QStringLiteral("加样");
    case 5:
        return QStringLiteral("测试");
    case 6:
        // The over-limit flag changes the text of a finished position only.
        return overLimit ? QStringLiteral("超限") : QStringLiteral("完成");
    default:
        return QStringLiteral("错误");
    }
}

void CHoleGrid::OnInitialUpdate()
{
    ResetContent();
    m_shearRates.clear();
    m_maleRanges.clear();
    m_femaleRanges.clear();
    // Columns 0 to 3 are the fixed headings below, so results begin at 4. With three shear rates
    // they take columns 4 to 6 and plasma comes in column 7.
    m_firstResultCol = 4;
    QStringList headers = {QStringLiteral("孔位"), QStringLiteral("状态"), QStringLiteral("样品类型"),
                           QStringLiteral("序号")};
    try {
        CShearRateSet rates;
        // The sort order becomes the column order, and it has to be set before Open runs the
        // query.
        rates.SetSort(QStringLiteral("ShearRate ASC"));
        rates.Open();
        for (; !rates.IsEOF(); rates.MoveNext()) {
            // The three lists and the headers grow together: entry i belongs to column 4 + i. If
            // reading fails midway, they still match for the rates already read.
            m_shearRates.push_back(rates.m_ShearRate);
            m_maleRanges.push_back(rates.m_MaleNormal);
            m_femaleRanges.push_back(rates.m_FemaleNormal);
            headers << QString::asprintf("%g", double(rates.m_ShearRate));
        }
    } catch (const DaoException &) {
        // No ShearRate table: the plasma column only.
    }
    headers << QStringLiteral("血浆");
    const int positions = GetPositionCount();
    SetRows(positions + 1);
    SetCols(int(headers.size()));
    SetFixedRows(1);
    SetFixedCols(1);
    for (int col = 0; col < headers.size(); ++col)
        SetCellText(0, col, headers[col]);
    const CSettingsStore store(CSettingsStore::kWorkstation);
    for (int col = 0; col < GetCols(); ++col) {
        // Without a stored width the sample kind column gets 100 pixels and the others 50.
        const int width = store.GetProfileInt(kWidthSection, QString::number(col), col == 2 ? 100 : 50);
        SetColWidth(col, width);
        // Writes the default to the settings when the column has no stored width yet.
        OnColWidthChange(col, width);
    }
    // Comes last, because RefreshRow skips rows beyond the grid's size and needs the rate lists
    // and the result columns in place.
    for (int p = 0; p < positions; ++p)
        RefreshRow(p);
    UpdateScrollSize();
    viewport()->update();
}

std::unique_ptr<CHemraRecordset> CHoleGrid::RecordOf(int position, bool create) const
{
    CHole *hole = m_doc ? m_doc->GetHole(position) : nullptr;
    if (!hole)
        return nullptr;
    // The serial number is looked up together with today's date, so the same number on another day
    // means another record.
    return ScreenHost::GetTestRecord(hole->nSerial, QDate::currentDate(), create);
}

// Gives an empty range when the item is not in the table. A database error passes through to the
// caller, so the call belongs inside a try block.
QString CHoleGrid::ItemRange(const QString &name, bool male) const
{
    CItemSet items;
    items.Open();
    if (!items.FindByName(name))
        return QString();
    return male ? items.m_MaleNormal : items.m_FemaleNormal;
}

void CHoleGrid::RefreshRow(int position)
{
    CHole *hole = m_doc ? m_doc->GetHole(position) : nullptr;
    const int row = position + 1;
    if (!hole || row >= GetRows())
        return;
    // Positions are counted from 0 in the document but shown from 1.
    SetCellText(row, 0, QString::asprintf("%3d", position + 1));
    SetCellText(row, 1, StateText(hole->nState, hole->nCode, hole->bOverLimit, CHemraDoc::IsStopped(*hole)));
    const int kind = SampleKind(hole->nCode);
    // A free position shows neither kind nor serial number, even though the document still holds
    // values for them.
    SetCellText(row, 2, hole->nState == 0 ? QString()
                        : kind == 0       ? QStringLiteral("全血")
                        : kind == 1       ? QStringLiteral("血浆")
                                          : QStringLiteral("错误"));
    SetCellText(row, 3, hole->nState == 0 ? QString() : QString::number(hole->nSerial));

    // Set only once all result cells are written. With no record, or after an error halfway, the
    // cells are blanked below, so results of an earlier sample cannot stay behind.
    bool filled = false;
    if (hole->nState != 0) {
        try {
            // Asks without creating, so that merely showing a position never adds a record.
            std::unique_ptr<CHemraRecordset> record = RecordOf(position, false);
            if (record) {
                const bool male = record->GetFieldInt(QStringLiteral("性别")) != 0;
                CViscSet visc;
                visc.OpenForTest(record->GetFieldInt(QStringLiteral("TestDataID")));
                // The test's rows are read once into memory and then searched for each column; a
                // rate without a row leaves its cell blank.
                std::vector<std::pair<float, float>> rows;
                for (; !visc.IsEOF(); visc.MoveNext())
                    rows.emplace_back(visc.m_ShearRate, visc.m_Visc);
                for (int i = 0; i < ResultCount(); ++i) {
                    const int col = m_firstResultCol + i;
                    // Shear rates compared as floats, not through their text.
                    auto found = std::find_if(rows.begin(), rows.end(),
                                              [&](const auto &r) { return r.first == m_shearRates[size_t(i)]; });
                    const QString text = found == rows.end() ? QString() : QString::asprintf("%.2f", double(found->second));
                    SetCellText(row, col, text);
                    const QString range = male ? m_maleRanges[size_t(i)] : m_femaleRanges[size_t(i)];
                    // The comparison uses the rounded text the operator sees: 4.126 is judged as
                    // 4.13. A blank cell gets 0 and so counts as within range.
                    SetCellData(row, col, DataWord(text.isEmpty() ? 0 : CompareWithRange(range, text)));
                }
                const QString plasma = record->GetFieldText(QStringLiteral("血浆粘度"));
                SetCellText(row, PlasmaCol(), plasma);
                SetCellData(row, PlasmaCol(),
                            DataWord(plasma.isEmpty() ? 0 : CompareWithRange(ItemRange(QStringLiteral("血浆粘度"), male), plasma)));
                filled = true;
            }
        } catch (const DaoException &) {
            filled = false;
        }
    }
    if (!filled) {
        for (int col = m_firstResultCol; col <= PlasmaCol(); ++col) {
            SetCellText(row, col, QString());
            SetCellData(row, col, 0);
        }
    }
    InvalidateRow(row, true);
}

void CHoleGrid::InvalidateRow(int row, bool)
{
    // Without columns the last cell would be column -1, so there is nothing to repaint.
    if (row < 0 || row >= GetRows() || GetCols() == 0)
        return;
    const QRect first = GetCellRect(row, 0);
    const QRect last = GetCellRect(row, GetCols() - 1);
    viewport()->update(LPtoDP(first.united(last)));
}

QColor CHoleGrid::KindColour(int position) const
{
    const CHole *hole = m_doc ? m_doc->GetHole(position) : nullptr;
    if (!hole)
        return Qt::white;
    // States 1 to 5 show the colour of the sample kind and state 6 the finished colour. A free
    // position, or one with another state number, stays white.
    if (hole->nState >= 1 && hole->nState <= 5)
        return SampleKind(hole->nCode) == 0 ? kWholeBloodColour : kPlasmaColour;
    if (hole->nState == 6)
        return kDoneColour;
    return Qt::white;
}

QColor CHoleGrid::ResultColour(int row, int col) const
{
    const int comparison = Comparison(GetCellData(row, col));
    if (comparison == 0)
        return Qt::black;
    // Read at each drawing, so a changed colour shows at the next repaint. With no colour stored
    // the fallback 0 is black.
    const CSettingsStore store(CSettingsStore::kWorkstation);
    return FromColorRef(store.GetProfileInt(AppSettings::kSettings,
                                            comparison > 0 ? AppSettings::kAboveRangeColour
                                                           : AppSettings::kBelowRangeColour,
                                            0));
}

void CHoleGrid::OnDrawCell(QPainter *painter, int row, int col, const QRect &inner, unsigned state)
{
    painter->setPen(Qt::black);
    // The background goes in before the base class draws the text over it. While its menu is open,
    // the row's kind cell has the highlight instead of its kind colour.
    if (row >= 1 && col == 2)
        painter->fillRect(inner, row == m_menuRow ? kMenuHighlight : KindColour(row - 1));
    if (row >= 1 && col >= m_firstResultCol && col <= PlasmaCol())
        painter->setPen(ResultColour(row, col));
    CCustomStringView::OnDrawCell(painter, row, col, inner, state);
}

void CHoleGrid::OnColWidthChange(int col, int width)
{
    CCustomStringView::OnColWidthChange(col, width);
    // Every write reaches the disk: a width stored already is not written again (each
    // start sets every column).
    CSettingsStore store(CSettingsStore::kWorkstation);
    const QString key = QString::number(col);
    // The fallback of width + 1 can never equal width, so a stored entry that cannot be read as a
    // number is written anew.
    if (!store.HasValue(kWidthSection, key) || store.GetProfileInt(kWidthSection, key, width + 1) != width)
        store.WriteProfileInt(kWidthSection, key, width);
}

void CHoleGrid::mousePressEvent(QMouseEvent *event)
{
    int row = -1, col = -1;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && HitTest(pos, row, col) == HitCell && row >= m_nFixedRows
        && col >= m_nFixedCols && row == m_focus.row && col == m_focus.col) {
        // A click on the focus cell opens its editor (or menu) again.
        EditCell(row, col);
        return;
    }
    CCustomStringView::mousePressEvent(event);
}

void CHoleGrid::EditCell(int row, int col)
{
    if (col != 2 || row < 1 || !m_doc) {
        CCustomStringView::EditCell(row, col);
        return;
    }
    // The kind cell: no text editor, the position menu at the cell's top-right corner.
    CCustomStringView::EditCell(row, col);   // commits the previous cell; CreateEdit gives none
    // Marks the cell for OnDrawCell. The direct repaint below is needed because the menu holds up
    // this method until it closes; a queued update might come too late.
    m_menuRow = row;
    InvalidateCell(row, col);
    viewport()->repaint();
    const QPoint corner = viewport()->mapToGlobal(LPtoDP(GetCellRect(row, col)).topRight());
    // Stays 0 when the menu cannot be built.
    unsigned id = 0;
    // When set, the hook replaces the menu: it gets the position counted from 0 and the global
    // corner point, and its return value serves as the chosen command.
    if (MenuHook) {
        id = MenuHook(row - 1, corner);
    } else {
        CItemMenuEx menu(this);
        if (menu.Build())
            id = menu.Track(corner);
    }
    // Cleared before the command runs, so that a redraw it causes shows the cell in its kind
    // colour again.
    m_menuRow = -1;
    InvalidateCell(row, col);
    // Read after the menu has closed, so it is the Shift key at the moment of choosing that
    // counts.
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    CItemMenuEx::RunPositionCommand(*m_doc, row - 1, id, shift);
}

QWidget *CHoleGrid::CreateEdit(int row, int col, QRect &rect, unsigned id)
{
    if (col == 1 || col == 2)
        return nullptr;   // the state cannot be edited; the kind cell has its menu
    return CCustomStringView::CreateEdit(row, col, rect, id);
}

bool CHoleGrid::OnSave(int row, int col, QString &text)
{
    const int p = row - 1;
    CHole *hole = m_doc ? m_doc->GetHole(p) : nullptr;
    if (!hole)
        return false;
    const int kind = SampleKind(hole->nCode);
    const bool resultCol = col >= m_firstResultCol && col < PlasmaCol();
    // Shear-rate results belong to whole blood and the plasma value to plasma, and both need an
    // occupied position. A plasma sample in state 6 thus takes an edit in the plasma column but
    // refuses one in column 4.
    const bool allowed = col <= 3 || (resultCol && hole->nState != 0 && kind == 0)
                         || (col == PlasmaCol() && hole->nState != 0 && kind == 1);
    if (!allowed) {
        text = GetCellText(row, col);
        return false;
    }
    if (col == 3)
        return SaveSerial(p, text);
    if (resultCol)
        return SaveResult(p, col, text);
    if (col == PlasmaCol())
        return SavePlasma(p, text);
    // Only columns 0 to 2 get this far, and they have nothing to store.
    return true;
}

bool CHoleGrid::SaveSerial(int p, QString &text)
{
    CHole &hole = *m_doc->GetHole(p);
    bool ok = false;
    // The whole text has to be an integer: " 12 " is accepted as 12, but "12a" is refused and the
    // old number comes back.
    const int serial = text.trimmed().toInt(&ok);
    if (!ok) {
        text = GetCellText(p + 1, 3);
        return false;
    }
    if (serial == hole.nSerial)
        return true;
    // Changed before the views are told, as they read the new number from the document. This grid
    // is named as the sender and so skips the notification, which is why it refreshes its own row
    // below.
    hole.nSerial = serial;
    m_doc->UpdateAllViews(this, CHemraDoc::HINT_POSITION_STATE, IndexPayload(p));
    // For a waiting position or one under test the numbering goes on from here: entering 20 makes
    // 21 the next number for that sample kind.
    if (hole.nState == 1 || hole.nState == 5)
        m_doc->SetNextSerial(SampleKind(hole.nCode), serial + 1);
    RefreshRow(p);
    text = GetCellText(p + 1, 3);
    return false;   // the refreshed text stands
}

// Positions with the same serial number share one record, so a saved value must appear in their
// rows too. Position p is left out because its caller sets that cell itself.
void CHoleGrid::RefreshSameSerial(int p)
{
    const int serial = m_doc->GetHole(p)->nSerial;
    for (int other = 0; other < GetPositionCount(); ++other) {
        if (other != p && m_doc->GetHole(other) && m_doc->GetHole(other)->nSerial == serial)
            RefreshRow(other);
    }
}

bool CHoleGrid::SaveResult(int p, int col, QString &text)
{
    const int row = p + 1;
    try {
        // The number at the start of the cell ("3.5 mPa.s" is 3.5); an emptied cell is 0.
        const QString typed = text.trimmed();
        int used = 0;
        const float value = typed.isEmpty() ? 0.0f : float(NumberText::parsePrefix(typed, &used));
        // A text without a leading number, or with one too large, is refused and the old text
        // returns; only an emptied cell counts as 0.
        if (!typed.isEmpty() && (used == 0 || !std::isfinite(value))) {
            text = GetCellText(row, col);
            return false;
        }
        // A record is created only for a non-zero value, so clearing a cell of an untested sample
        // leaves the database as it is.
        std::unique_ptr<CHemraRecordset> record = RecordOf(p, value != 0.0f);
        if (!record) {
            // Nothing stored: the cell shows what is stored, not the typed text.
            RefreshRow(p);
            text = GetCellText(row, col);
            return false;
        }
        const float rate = m_shearRates[size_t(col - m_firstResultCol)];
        CViscSet visc;
        visc.OpenForTest(record->GetFieldInt(QStringLiteral("TestDataID")));
        bool found = false;
        for (; !visc.IsEOF(); visc.MoveNext()) {
            if (visc.m_ShearRate == rate) {
                found = true;
                break;
            }
        }
        // Only an existing row for this rate is updated; without one the edit is refused and no
        // row is added.
        if (!found) {
            text = GetCellText(row, col);
            return false;
        }
        visc.Edit();
        visc.m_Visc = value;
        visc.Update();
        // The table gets the value as entered while the cell shows two decimals: 3.456 is stored
        // and appears as 3.46.
        text = QString::asprintf("%.2f", double(visc.m_Visc));
        const bool male = record->GetFieldInt(QStringLiteral("性别")) != 0;
        const size_t i = size_t(col - m_firstResultCol);
        // Judged by the rounded text, as in RefreshRow, so a later refresh does not change the
        // colour.
        SetCellData(row, col, DataWord(CompareWithRange(male ? m_maleRanges[i] : m_femaleRanges[i], text)));
        RefreshSameSerial(p);
        record->ComputeDerivedIndices();   // computed and stored
        return true;
    } catch (const DaoException &) {
        text = GetCellText(row, col);
        return false;
    }
}

bool CHoleGrid::SavePlasma(int p, QString &text)
{
    const int row = p + 1;
    const int col = PlasmaCol();
    try {
        text = text.trimmed();
        int used = 0;
        const float value = text.isEmpty() ? 0.0f : float(NumberText::parsePrefix(text, &used));
        if (!text.isEmpty() && (used == 0 || !std::isfinite(value))) {
            text = GetCellText(row, col);
            return false;
        }
        // Any entered number may create the record, a zero included; an emptied cell only looks
        // for an existing one.
        std::unique_ptr<CHemraRecordset> record = RecordOf(p, !text.isEmpty());
        if (!record) {
            RefreshRow(p);
            text = GetCellText(row, col);
            return false;
        }
        record->Edit();
        // Emptying the cell stores Null and so removes the value, unlike a shear-rate result,
        // which becomes 0.
        if (text.isEmpty())
            record->SetFieldValueNull(QStringLiteral("血浆粘度"));
        else
            record->SetFieldValue(QStringLiteral("血浆粘度"), DaoValue(value));
        record->Update();
        // Shown as the record gives it back, the same text that RefreshRow would put here.
        text = record->GetFieldText(QStringLiteral("血浆粘度"));
        const bool male = record->GetFieldInt(QStringLiteral("性别")) != 0;
        SetCellData(row, col,
                    DataWord(text.isEmpty() ? 0 : CompareWithRange(ItemRange(QStringLiteral("血浆粘度"), male), text)));
        RefreshSameSerial(p);
        record->ComputeDerivedIndices();   // computed and stored
        return true;
    } catch (const DaoException &) {
        text = GetCellText(row, col);
        return false;
    }
}

void CHoleGrid::OnUpdate(IDocumentView *sender, int hint, void *payload)
{
    // The grid's own changes have already been drawn by the method that made them.
    if (sender == this)
        return;
    switch (hint) {
    // The payload depends on the hint: a position index here, a serial number for a stored result.
    case CHemraDoc::HINT_POSITION_STATE:
        RefreshRow(PayloadIndex(payload));
        break;
    case CHemraDoc::HINT_RESULT_STORED: {
        const int serial = PayloadIndex(payload);
        // No early exit, since several positions can carry the same serial number.
        for (int p = 0; p < GetPositionCount(); ++p)
            if (m_doc->GetHole(p) && m_doc->GetHole(p)->nSerial == serial)
                RefreshRow(p);
        break;
    }
    default:
        break;
    }
}
