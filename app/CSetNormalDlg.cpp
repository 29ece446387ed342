/*
 * Shows the normal ranges of the test items in a property grid, grouped by class, with one line
 * per shear rate for whole blood. Fill builds the lines on two shared recordsets, m_items and
 * m_rates, and OnValueEdited passes edited text to the line it belongs to. An edit in the measured
 * group also posts a message to the dialog, upon which the ranges of the derived group are
 * computed anew and its lines reloaded. The two colour buttons change the application's colours
 * and settings at once.
 */
#include "app/CSetNormalDlg.h"

#include "app/CHemraApp.h"
#include "app/CNormalItem.h"
#include "app/CNormalItemValue.h"
#include "model/AppSettings.h"
#include "model/DerivedIndices.h"
#include "platform/CMessageEvent.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "widgets/CPropertyGrid.h"
#include "widgets/DialogButtons.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These texts are compared with class and item names from the database, so they must match them
// character for character.
const QString kMeasured = QStringLiteral("测试结果");
const QString kDerived = QStringLiteral("换算结果");
const QString kWholeBlood = QStringLiteral("全血粘度");

// For example, 0x00C08040 becomes rgb(64, 128, 192).
QString ColourSheet(quint32 colour)
{
    // COLORREF keeps red in the low byte.
    return QStringLiteral("QPushButton { background-color: rgb(%1, %2, %3); border: 2px groove gray; }")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

} // namespace

CSetNormalDlg::CSetNormalDlg(CHemraApp &app, QWidget *parent)
    : QDialog(parent), m_app(app), m_items(app.pDataDb.get()), m_rates(app.pDataDb.get())
{
    setWindowTitle(QStringLiteral("正常值设置"));
    setSizeGripEnabled(true);
    m_grid = new CPropertyGrid(this);
    m_grid->setObjectName(ControlName(IDC_GRID));
    connect(m_grid, &CPropertyGrid::valueEdited, this, &CSetNormalDlg::OnValueEdited);

    auto *aboveLabel = new QLabel(QStringLiteral("高于正常值颜色"), this);
    aboveLabel->setObjectName(ControlName(IDC_ABOVE_LABEL));
    auto *belowLabel = new QLabel(QStringLiteral("低于正常值颜色"), this);
    belowLabel->setObjectName(ControlName(IDC_BELOW_LABEL));
    m_above = MakeControlButton(this, QString(), IDC_ABOVE_COLOUR);
    m_below = MakeControlButton(this, QString(), IDC_BELOW_COLOUR);
    for (QPushButton *button : {m_above, m_below})
        button->setFixedSize(48, 22);
    connect(m_above, &QPushButton::clicked, this, [this] { OnColour(true); });
    connect(m_below, &QPushButton::clicked, this, [this] { OnColour(false); });

    auto *colours = new QGridLayout;
    colours->addWidget(aboveLabel, 0, 0);
    colours->addWidget(m_above, 0, 1);
    colours->addWidget(belowLabel, 0, 2);
    colours->addWidget(m_below, 0, 3);
    colours->setColumnStretch(4, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(colours);
    resize(460, 520);
    ShowColours();
    Fill();
}

void CSetNormalDlg::Fill()
{
    try {
        m_items.Open();
        m_rates.Open();
        Recordset classes(m_app.pDataDb.get());
        // Two classes are left out by name, and so is a class without an item in use.
        classes.Open(Recordset::dbOpenSnapshot,
                     QStringLiteral("SELECT DISTINCT [Class] FROM [Items] WHERE [Class] <> ? AND [Class] <> ? AND [Test] <> 0"),
                     {QStringLiteral("系统"), QStringLiteral("基本信息")});
        bool first = true;
        for (; !classes.IsEOF(); classes.MoveNext()) {
            const DaoValue value = classes.GetFieldValue(0);
            if (!value.isText())
                continue;
            const QString name = value.text();
            QTreeWidgetItem *group = m_grid->AddGroup(name);
            // Only the first group starts open.
            group->setExpanded(first);
            first = false;
            // The two groups are remembered for later edits. Either stays null when the database
            // has no such class in use, so their users test for that.
            if (name == kMeasured)
                m_measured = group;
            else if (name == kDerived)
                m_derived = group;

            // Walks the items of the class on its own recordset, while m_items is moved separately
            // to the row of each item.
            CItemSet items(m_app.pDataDb.get());
            items.OpenClass(name);
            for (; !items.IsEOF(); items.MoveNext()) {
                if (name == kMeasured && items.m_Name == kWholeBlood) {
                    // Whole blood has a range for each shear rate, so it becomes a subgroup
                    // instead of a single line.
                    QTreeWidgetItem *blood = m_grid->AddGroup(kWholeBlood, group);
                    for (m_rates.MoveFirst(); !m_rates.IsEOF(); m_rates.MoveNext()) {
                        const QString rate = NumberText::format("%g", double(m_rates.m_ShearRate));
                        auto *line = new CNormalItem(rate, &m_rates, &m_rates.m_MaleNormal, &m_rates.m_FemaleNormal);
                        CPropertyGrid::SetDescription(line, QStringLiteral("切变率在") + rate + QStringLiteral("(1/s)的正常值"));
                        m_grid->AddLine(line, blood);
                        // Called while m_rates still stands on this rate's row, since the line was
                        // given the shared recordset and the addresses of its fields.
                        line->CreateValues(*m_grid);
                    }
                    blood->setExpanded(true);
                    continue;
                }
                // An item without a row in m_items gets no line.
                if (!m_items.FindFirst(QStringLiteral("[ItemID] = ?"), {items.m_ItemID}))
                    continue;
                auto *line = new CNormalItem(items.m_Name, &m_items, &m_items.m_MaleNormal, &m_items.m_FemaleNormal);
                m_grid->AddLine(line, group);
                line->CreateValues(*m_grid);
            }
        }
    } catch (const DaoException &e) {
        // The lines added before the failure stay in the grid.
        AfxMessageBox(e.operatorText());
    }
}

QTreeWidgetItem *CSetNormalDlg::Line(const QString &group, const QString &name) const
{
    QTreeWidget *tree = m_grid->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        if (top->text(0) != group)
            continue;
        // The iterator does not stop at the end of the group but runs on into the next one, so
        // each entry's top group is checked.
        for (QTreeWidgetItemIterator it(top); *it && (*it == top || CPropertyGrid::TopGroup(*it) == top); ++it) {
            // The group's own heading is not a match, but a subgroup inside it can be.
            if ((*it)->text(0) == name && *it != top)
                return *it;
        }
    }
    return nullptr;
}

void CSetNormalDlg::OnValueEdited(QTreeWidgetItem *line, const QString &text)
{
    // An edit may come from a single value or from the item line above it; a group heading is
    // neither and is ignored.
    if (auto *value = dynamic_cast<CNormalItemValue *>(line))
        value->SetRangeText(*m_grid, text);
    else if (auto *item = dynamic_cast<CNormalItem *>(line))
        item->SetRangeText(*m_grid, text);
    else
        return;
    // A burst of edits is recomputed once: one message waits at a time.
    if (m_measured && CPropertyGrid::TopGroup(line) == m_measured && !m_editedPending) {
        // Stays set until OnNormalEdited runs, so three edits made before that cause one
        // derivation.
        m_editedPending = true;
        // The event queue takes ownership of the event and deletes it after delivery.
        QCoreApplication::postEvent(this, new CMessageEvent(WM_NORMAL_EDITED, 0, 0));
    }
}

bool CSetNormalDlg::event(QEvent *event)
{
    if (CMessageEvent *message = CMessageEvent::from(event); message && message->message() == WM_NORMAL_EDITED) {
        OnNormalEdited();
        return true;
    }
    return QDialog::event(event);
}

void CSetNormalDlg::OnNormalEdited()
{
    // Cleared before the work starts, so an edit arriving while a message box below is open can
    // post a new message.
    m_editedPending = false;
    DeriveIndexNormalRanges();
    // Counts the derivations, including those made when no derived group is shown.
    ++m_derivations;
    if (!m_derived)
        return;
    try {
        m_items.Requery();   // the rows were rewritten by another recordset
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText());
        return;
    }
    // Looks at the direct children of the group only; those that are not item lines are passed
    // over.
    for (int i = 0; i < m_derived->childCount(); ++i) {
        auto *item = dynamic_cast<CNormalItem *>(m_derived->child(i));
        if (!item)
            continue;
        // Both values are reloaded before RefreshText, so the item's own text is renewed after
        // them.
        item->male()->Reload(*m_grid);
        item->female()->Reload(*m_grid);
        item->RefreshText(*m_grid);
    }
}

void CSetNormalDlg::ShowColours()
{
    m_above->setStyleSheet(ColourSheet(m_app.clrAboveRange));
    m_below->setStyleSheet(ColourSheet(m_app.clrBelowRange));
}

void CSetNormalDlg::OnColour(bool above)
{
    // A reference to the application's field, while the picker works on a copy; cancelling it
    // therefore changes nothing.
    quint32 &held = above ? m_app.clrAboveRange : m_app.clrBelowRange;
    quint32 colour = held;
    // Choosing the same colour again writes no setting.
    if (!CPrompter::instance().chooseColor(this, colour) || colour == held)
        return;
    held = colour;
    m_app.Settings().WriteProfileInt(AppSettings::kSettings,
                                     above ? AppSettings::kAboveRangeColour : AppSettings::kBelowRangeColour,
                                     int(colour));
    ShowColours();
    // Schedules a repaint, so that the main window can take up the new colour without waiting for
    // the dialog to close.
    if (QMainWindow *main = m_app.MainWindow())
        main->update();
}

// There is no cancelling here, as colours are stored when chosen and edits are passed on when
// made. Escape and the close box therefore end the dialog as accepted too.
void CSetNormalDlg::reject()
{
    done(QDialog::Accepted);
}
