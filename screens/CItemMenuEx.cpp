/*
 * Shows a position's commands as a menu painted from two tall pictures, and runs a chosen command
 * on the document. Build must come before Track: it loads the pictures, sets the item size and
 * stores in each action its row in the command table. That row links the parts: painting uses it
 * to pick the strip, and Track and ActionFor use it to get the command id. RunPositionCommand is
 * static and needs no menu, so a command can also be run without showing one.
 */
#include "screens/CItemMenuEx.h"

#include "document/CHemraDoc.h"
#include "model/ItemMenuEntry.h"
#include "model/ModelTable.h"
#include "platform/CPrompter.h"
#include "screens/CGroupCancelDlg.h"
#include "screens/CGroupInputDlg.h"
#include "screens/ScreenPictures.h"

#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>
#include <cstdlib>

namespace {

// Sizes every item to the strip and leaves no frame or margin around them, so the menu is
// exactly as wide as the pictures.
class StripStyle : public QProxyStyle
{
public:
    StripStyle(QSize item) : QProxyStyle(), m_item(item) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        // The answer ignores the item's text, which would otherwise make the menu wider than its
        // picture.
        if (type == CT_MenuItem)
            return m_item;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

private:
    QSize m_item;
};

} // namespace

CItemMenuEx::CItemMenuEx(QWidget *parent) : QMenu(parent) {}

CItemMenuEx::~CItemMenuEx()
{
    // style() gives the application's style when none was set here, so the parent is checked. The
    // menu's own style is a child object and is detached before the children are destroyed.
    if (QStyle *own = style(); own && own->parent() == this)
        setStyle(nullptr);
}

bool CItemMenuEx::Build()
{
    if (m_normal.isNull()) {
        m_normal = ScreenPictures::Picture(ScreenPictures::kMenuStrips);
        m_selected = ScreenPictures::Picture(ScreenPictures::kMenuStripsSelected);
        if (m_normal.isNull() || m_selected.isNull())
            return false;
        m_itemWidth = m_normal.width();
        // The picture holds five strips, one above the other: a height of 145 gives items of 29.
        m_itemHeight = m_normal.height() / 5;
    }
    auto *strip = new StripStyle(QSize(m_itemWidth, m_itemHeight));
    // setStyle does not take ownership, so the menu becomes the parent.
    strip->setParent(this);
    setStyle(strip);
    clear();
    const auto &table = PositionCommandTable();
    // A current model must be set before the menu is built.
    const CModelInfo &model = *GetCurrentModel();
    for (int row = 0; row < int(table.size()); ++row) {
        const ItemMenuEntry &entry = table[size_t(row)];
        if (entry.id == IDM_WHOLE_BLOOD_TEST && !model.bConePlate)
            continue;
        QAction *action = addAction(entry.text);
        // Left-out entries leave gaps in the rows: without row 0 the first item still carries row
        // 1.
        action->setData(row);
    }
    return true;
}

unsigned CItemMenuEx::Track(const QPoint &globalPos)
{
    // Blocks until the menu closes; a dismissed menu gives a null action, which RowOf turns into
    // -1.
    QAction *chosen = exec(globalPos);
    const int row = RowOf(chosen);
    return row < 0 ? 0 : PositionCommandTable()[size_t(row)].id;
}

int CItemMenuEx::RowOf(const QAction *action)
{
    if (!action)
        return -1;
    bool ok = false;
    const int row = action->data().toInt(&ok);
    // An action without data would read as 0, a valid row, so the conversion flag decides.
    return ok ? row : -1;
}

QAction *CItemMenuEx::ActionFor(unsigned id) const
{
    const auto &table = PositionCommandTable();
    for (QAction *action : actions()) {
        const int row = RowOf(action);
        if (row >= 0 && table[size_t(row)].id == id)
            return action;
    }
    return nullptr;
}

void CItemMenuEx::paintEvent(QPaintEvent *event)
{
    // The base class is not called, so no item text is drawn; the strips are the whole look. Row 3
    // at 29 pixels is copied from y = 87.
    QPainter painter(this);
    for (QAction *action : actions()) {
        const int row = RowOf(action);
        const QRect box = actionGeometry(action);
        if (row < 0 || !event->rect().intersects(box))
            continue;
        // The strip of the item's own table row, not of its place in the menu.
        const QImage &source = action == activeAction() ? m_selected : m_normal;
        painter.drawImage(box.topLeft(), source, QRect(0, row * m_itemHeight, m_itemWidth, m_itemHeight));
    }
}

void CItemMenuEx::RunPositionCommand(CHemraDoc &doc, int p, unsigned id, bool shift)
{
    switch (id) {
    case IDM_WHOLE_BLOOD_TEST:
        doc.QueueTest(p, 0, -1, true, true);
        break;
    case IDM_PLASMA_TEST:
        // The capillary flag picks the channel and the 1 the plasma kind; with Shift the flag is
        // left off.
        doc.QueueTest(p, shift ? SampleCode(1) : kCapillaryChannel | 1u, -1, true, true);
        break;
    case IDM_BATCH_INPUT: {
        CGroupInputDlg dlg;
        // The dialog counts positions from 1. For p = 4 of 20 positions it proposes 5 to 20, and
        // with 101 as the next sample number, 101 to 116.
        dlg.nFirstHole = p + 1;
        dlg.nLastHole = GetPositionCount();
        dlg.nKind = 0;
        dlg.nFirstSerial = doc.GetNextSerial(0, false);
        dlg.nLastSerial = dlg.nFirstSerial + std::abs(dlg.nLastHole - dlg.nFirstHole);
        if (dlg.DoModal() != IDOK)
            break;
        // The range may be entered in either order; the lower end comes first, back to counting
        // from 0.
        const int first = std::min(dlg.nFirstHole, dlg.nLastHole) - 1;
        const int last = std::max(dlg.nFirstHole, dlg.nLastHole) - 1;
        SampleCode code = SampleCode(dlg.nKind);
        if (dlg.nKind == 1 && dlg.bCapillary)
            code = kCapillaryChannel | 1u;
        int serial = dlg.nFirstSerial;
        for (int position = first; position <= last; ++position, ++serial) {
            // Sample numbers rise with the position. The first refusal ends the batch, and
            // positions queued before it stay queued. The fourth argument is true for the first
            // position alone.
            if (!doc.QueueTest(position, code, serial, position == first, true))
                break;
        }
        break;
    }
    case IDM_CANCEL_TEST:
        doc.CancelTest(p);
        break;
    case IDM_BATCH_CANCEL: {
        CGroupCancelDlg dlg;
        dlg.nFirstHole = p + 1;
        dlg.nLastHole = GetPositionCount();
        if (dlg.DoModal() != IDOK)
            break;
        // Still counted from 1 here; the loop subtracts it for each call.
        const int first = std::min(dlg.nFirstHole, dlg.nLastHole);
        const int last = std::max(dlg.nFirstHole, dlg.nLastHole);
        for (int position = first; position <= last; ++position)
            doc.CancelTest(position - 1);
        break;
    }
    default:
        break;
    }
}
