/*
 * Lets the operator pick a control item and a batch, loads the targets and results of that pair
 * from the QC database and offers them to the other views. LoadItems fills the item list and goes
 * on to LoadBatches, which ends in EvaluateSelection; that reloads m_selection when the pair has
 * changed and publishes its address in the document. Computing, saving and purging change the
 * database and then announce it with a document hint. In the other direction OnUpdate receives
 * hints, on which it reloads lists or results, or writes a single point back.
 */
#include "pages/CQCFormView.h"

#include "document/CHemraDoc.h"
#include "model/CQCDataSet.h"
#include "model/CQCItemSet.h"
#include "model/CQCReagentSet.h"
#include "model/CQCStatisticSet.h"
#include "model/QcDatabase.h"
#include "pages/CReagentDialog.h"
#include "pages/IPageHost.h"
#include "pages/QcControls.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "widgets/DialogButtons.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both lists carry the database ID under kIdRole, the batch tree in column 0. Only control items
// carry kTypeRole, which decides the batches they are offered.
constexpr int kIdRole = Qt::UserRole;
constexpr int kTypeRole = Qt::UserRole + 1;

const QString kChooseItem = QStringLiteral("请选择一个质控项目!");

// A LIKE pattern that matches texts beginning with prefix; "%", "_" and "\" in it are
// only characters (ESCAPE '\').
QString PrefixPattern(const QString &prefix)
{
    // "A_1" becomes "A\_1%"; an empty prefix becomes "%", which matches every text.
    QString pattern;
    for (QChar c : prefix) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    return pattern + u'%';
}

} // namespace

// An invalid today means the current date. m_doc can still be null when there is no document
// instance, so each use of it is tested. The view registers itself last, when all controls that
// OnUpdate touches exist.
CQCFormView::CQCFormView(QWidget *parent, CHemraDoc *doc, Database *db, QDate today)
    : QWidget(parent), m_doc(doc ? doc : CHemraDoc::instance()), m_db(db),
      m_today(today.isValid() ? today : QDate::currentDate())
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    const QDate first(m_today.year(), m_today.month(), 1);
    // Forty days after the first always lie in the next month, whatever the length of this one: 1
    // February 2023 leads to 13 March, and the day before 1 March is 28 February.
    const QDate last = first.addDays(40);
    const QDate monthEnd = QDate(last.year(), last.month(), 1).addDays(-1);

    // The controls stand in a scrolled body: the pane is far taller than a small screen,
    // and a dock that had to hold all of it would push the main window off the screen.
    auto *body = new QWidget(this);
    body->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(body);
    layout->addWidget(new QLabel(QStringLiteral("质控项目"), this));
    m_items = new QListWidget(this);
    m_items->setObjectName(ControlName(IDC_ITEMS));
    layout->addWidget(m_items);

    layout->addWidget(new QLabel(QStringLiteral("批号"), this));
    m_batches = new QTreeWidget(this);
    m_batches->setObjectName(ControlName(IDC_BATCHES));
    m_batches->setRootIsDecorated(false);
    m_batches->setSelectionMode(QAbstractItemView::SingleSelection);
    m_batches->setHeaderLabels({QStringLiteral("批号"), QStringLiteral("日期")});
    // Two columns, each half the width.
    m_batches->header()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_batches);
    auto *filterRow = new QHBoxLayout;
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(ControlName(IDC_FILTER));
    filterRow->addWidget(m_filter);
    QPushButton *add = MakeControlButton(this, QStringLiteral("增加"), IDC_ADD);
    filterRow->addWidget(add);
    layout->addLayout(filterRow);

    auto *targets = new QGridLayout;
    targets->addWidget(new QLabel(QStringLiteral("平均值"), this), 0, 0);
    m_average = new QLineEdit(this);
    m_average->setObjectName(ControlName(IDC_AVERAGE));
    m_average->setEnabled(false);
    targets->addWidget(m_average, 0, 1);
    targets->addWidget(new QLabel(QStringLiteral("SD"), this), 1, 0);
    m_sd = new QLineEdit(this);
    m_sd->setObjectName(ControlName(IDC_SD));
    m_sd->setEnabled(false);
    targets->addWidget(m_sd, 1, 1);
    m_specify = new QCheckBox(QStringLiteral("为该批指定平均值和SD"), this);
    m_specify->setObjectName(ControlName(IDC_SPECIFY));
    targets->addWidget(m_specify, 2, 0, 1, 2);
    QPushButton *save = MakeControlButton(this, QStringLiteral("保存参数"), IDC_SAVE);
    targets->addWidget(save, 3, 1);
    layout->addLayout(targets);

    auto *compute = new QGroupBox(QStringLiteral("根据以下时间段重新计算参数"), this);
    auto *computeGrid = new QGridLayout(compute);
    computeGrid->addWidget(new QLabel(QStringLiteral("起始时间"), compute), 0, 0);
    computeGrid->addWidget(MakeDate(IDC_COMPUTE_FROM, first), 0, 1);
    computeGrid->addWidget(new QLabel(QStringLiteral("终止时间"), compute), 1, 0);
    computeGrid->addWidget(MakeDate(IDC_COMPUTE_TO, monthEnd), 1, 1);
    computeGrid->addWidget(MakeControlButton(this, QStringLiteral("计算"), IDC_COMPUTE), 2, 1);
    layout->addWidget(compute);

    auto *display = new QGroupBox(QStringLiteral("显示时间段"), this);
    auto *displayGrid = new QGridLayout(display);
    displayGrid->addWidget(new QLabel(QStringLiteral("起始时间"), display), 0, 0);
    displayGrid->addWidget(MakeDate(IDC_SHOW_FROM, first), 0, 1);
    displayGrid->addWidget(new QLabel(QStringLiteral("终止时间"), display), 1, 0);
    displayGrid->addWidget(MakeDate(IDC_SHOW_TO, monthEnd), 1, 1);
    layout->addWidget(display);

    auto *purge = new QGroupBox(QStringLiteral("删除以下日期以前的数据"), this);
    auto *purgeRow = new QHBoxLayout(purge);
    purgeRow->addWidget(MakeDate(IDC_PURGE_DATE, first.addYears(-1)));
    purgeRow->addWidget(MakeControlButton(this, QStringLiteral("删除"), IDC_PURGE));
    layout->addWidget(purge);
    layout->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("body"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the width of the pane and no horizontal bar can appear, so the minimum
    // width below has to leave room for the vertical bar. It is taken after the layout is filled,
    // because the size hint depends on the controls.
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    // Only the height scrolls: the pane is as wide as its controls need.
    scroll->setMinimumWidth(body->minimumSizeHint().width()
                            + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(m_items, &QListWidget::currentRowChanged, this, [this] { LoadBatches(); });
    connect(m_batches, &QTreeWidget::currentItemChanged, this, [this] { EvaluateSelection(); });
    connect(m_batches, &QTreeWidget::itemActivated, this, [this] { EvaluateSelection(); });
    connect(m_specify, &QCheckBox::clicked, this, &CQCFormView::OnSpecifyClicked);
    connect(m_filter, &QLineEdit::textEdited, this, &CQCFormView::OnFilterEdited);
    connect(add, &QPushButton::clicked, this, &CQCFormView::OnAddBatch);
    connect(save, &QPushButton::clicked, this, &CQCFormView::OnSaveTargets);
    connect(findChild<QPushButton *>(ControlName(IDC_COMPUTE)), &QPushButton::clicked, this, &CQCFormView::OnCompute);
    connect(findChild<QPushButton *>(ControlName(IDC_PURGE)), &QPushButton::clicked, this, &CQCFormView::OnPurge);
    // Connected after MakeDate has set the first dates, so building the pane sends no range.
    for (int id : {IDC_SHOW_FROM, IDC_SHOW_TO})
        connect(DateEdit(id), &QDateEdit::dateChanged, this, &CQCFormView::OnDisplayDateChanged);

    if (m_doc)
        m_doc->AddView(this);
}

// The document may hold the address of m_selection, a member of this view, so that pointer is
// cleared before the view goes.
CQCFormView::~CQCFormView()
{
    if (m_doc) {
        Publish(false);
        m_doc->RemoveView(this);
    }
}

QDateEdit *CQCFormView::MakeDate(int id, QDate date)
{
    auto *edit = new QDateEdit(date, this);
    edit->setObjectName(ControlName(id));
    edit->setCalendarPopup(true);
    return edit;
}

// findChild searches all levels, so the controls are found although the layouts have moved them
// under the scrolled body and the group boxes. For an id without a control of that type the result
// is null.
QLineEdit *CQCFormView::Edit(int id) const { return findChild<QLineEdit *>(ControlName(id)); }
QDateEdit *CQCFormView::DateEdit(int id) const { return findChild<QDateEdit *>(ControlName(id)); }
QDate CQCFormView::ComputeFrom() const { return DateEdit(IDC_COMPUTE_FROM)->date(); }
QDate CQCFormView::ComputeTo() const { return DateEdit(IDC_COMPUTE_TO)->date(); }
QDate CQCFormView::PurgeBefore() const { return DateEdit(IDC_PURGE_DATE)->date(); }
QDate CQCFormView::DisplayFrom() const { return DateEdit(IDC_SHOW_FROM)->date(); }
QDate CQCFormView::DisplayTo() const { return DateEdit(IDC_SHOW_TO)->date(); }

// The pointer leads to the live m_selection, not to a copy: a later ReloadData shows through it
// without publishing again. Null stands for no usable choice.
void CQCFormView::Publish(bool on)
{
    if (m_doc)
        m_doc->pQCSelection = on ? &m_selection : nullptr;
}

void CQCFormView::OnInitialUpdate()
{
    LoadItems();
}

void CQCFormView::LoadItems()
{
    WaitCursor wait;
    {
        // Without the blocker, clearing the list could start LoadBatches through
        // currentRowChanged. The one below does the same for filling.
        const QSignalBlocker blocker(m_items);
        m_items->clear();
    }
    Publish(false);
    try {
        CQCItemSet items(QcDatabase::Or(m_db));
        items.SetSort(QStringLiteral("[Name] COLLATE GBK"));
        items.Open();
        const QSignalBlocker blocker(m_items);
        for (; !items.IsEOF(); items.MoveNext()) {
            auto *entry = new QListWidgetItem(items.m_Name, m_items);
            entry->setData(kIdRole, items.m_ID);
            entry->setData(kTypeRole, items.m_Type);
        }
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
    }
    // The row is set with signals blocked and LoadBatches is called by hand, so the batches load
    // once. An empty item list loads none.
    if (m_items->currentRow() < 0 && m_items->count() > 0) {
        {
            const QSignalBlocker blocker(m_items);
            m_items->setCurrentRow(0);
        }
        LoadBatches();
    }
}

qint32 CQCFormView::SelectedItemId() const
{
    const QListWidgetItem *item = m_items->currentItem();
    // Being current is not enough: a row can have the focus without being selected, and then
    // counts as no choice. -1 stands for none, so HasItemAndBatch accepts only IDs from 0 up.
    return item && item->isSelected() ? item->data(kIdRole).toInt() : -1;
}

qint32 CQCFormView::SelectedBatchId() const
{
    const QList<QTreeWidgetItem *> selected = m_batches->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(0, kIdRole).toInt();
}

bool CQCFormView::HasItemAndBatch() const
{
    return SelectedItemId() >= 0 && SelectedBatchId() >= 0;
}

void CQCFormView::LoadBatches(const QString &filter)
{
    // The ID is copied before clear() deletes the items. The row is found again by ID after
    // loading, so the chosen batch stays chosen even when its place in the list has moved.
    const QTreeWidgetItem *focused = m_batches->currentItem();
    if (!focused && !m_batches->selectedItems().isEmpty())
        focused = m_batches->selectedItems().first();
    const int remembered = focused ? focused->data(0, kIdRole).toInt() : -1;
    {
        // Held until the new row is selected: clear() and setCurrentItem() would otherwise run
        // EvaluateSelection on a half-built list. The call at the end does it once.
        const QSignalBlocker blocker(m_batches);
        m_batches->setUpdatesEnabled(false);
        m_batches->clear();
        try {
            const QListWidgetItem *item = m_items->currentItem();
            // Batches belong to a type and not to one item, so items of the same type list the
            // same batches. Without a current item the type is -1.
            const int type = item ? item->data(kTypeRole).toInt() : -1;
            CQCReagentSet batches(QcDatabase::Or(m_db));
            if (filter.isEmpty())
                batches.SetFilter(QStringLiteral("[Type] = ?"), {type});
            else
                batches.SetFilter(QStringLiteral("[Type] = ? AND [BatchNo] LIKE ? ESCAPE '\\'"),
                                  {type, PrefixPattern(filter)});
            batches.SetSort(QStringLiteral("[Date] DESC"));
            batches.Open();
            const QLocale locale;
            for (; !batches.IsEOF(); batches.MoveNext()) {
                auto *row = new QTreeWidgetItem(m_batches);
                row->setText(0, batches.m_BatchNo);
                row->setText(1, locale.toString(batches.m_Date.date(), QLocale::ShortFormat));
                row->setData(0, kIdRole, batches.m_ID);
            }
        } catch (const DaoException &) {
            // The list stays as far as it came; the next change loads it again.
        }
        QTreeWidgetItem *select = nullptr;
        for (int i = 0; remembered >= 0 && i < m_batches->topLevelItemCount(); ++i) {
            if (m_batches->topLevelItem(i)->data(0, kIdRole).toInt() == remembered)
                select = m_batches->topLevelItem(i);
        }
        // The remembered batch may be gone or filtered out. The first row then takes its place,
        // the newest one because of the sort by date.
        if (!select && m_batches->topLevelItemCount() > 0)
            select = m_batches->topLevelItem(0);
        if (select) {
            m_batches->setCurrentItem(select);
            select->setSelected(true);
        }
        m_batches->setUpdatesEnabled(true);
    }
    EvaluateSelection();
}

// Reloads only when the pair differs from the one in m_selection, but sends the hint each time. To
// force a reload of the same pair, set m_selection.itemId to -1 first, as OnSaveTargets does.
void CQCFormView::EvaluateSelection()
{
    if (!HasItemAndBatch()) {
        Publish(false);
        // The same item and batch chosen again must be loaded and published again.
        m_selection.itemId = -1;
    } else if (SelectedItemId() != m_selection.itemId || SelectedBatchId() != m_selection.batchId) {
        m_selection.title = m_items->currentItem()->text() + QStringLiteral(" 质控图表(")
                            + m_batches->selectedItems().first()->text(0) + QStringLiteral(")");
        m_selection.itemId = SelectedItemId();
        m_selection.batchId = SelectedBatchId();
        // The IDs above must be set first, because ReloadData queries by them. Publishing comes
        // after loading, so a newly published selection never pairs the new title with the old
        // points.
        ReloadData();
        Publish(true);
        ShowTargets();
    }
    if (m_doc)
        m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_CHANGED, nullptr);
}

void CQCFormView::ShowTargets()
{
    // An SD of 0 counts as no targets; ReloadData also sets it when the batch has no statistic
    // row. The edits are then emptied and locked instead of showing zeros.
    if (m_selection.sd == 0.0f) {
        m_specify->setChecked(false);
        m_average->clear();
        m_sd->clear();
        m_average->setEnabled(false);
        m_sd->setEnabled(false);
        return;
    }
    m_specify->setChecked(m_selection.specify);
    // setChecked does not emit clicked, so the edits have to be enabled or locked by hand.
    OnSpecifyClicked();
    SetTarget(m_average, m_selection.average, "%g");
    SetTarget(m_sd, m_selection.sd, "%g");
}

void CQCFormView::SetTarget(QLineEdit *edit, double value, const char *format)
{
    edit->setText(NumberText::format(format, value));
}

// Works from the IDs in m_selection, not from the list rows. m_selection is refilled in place, so
// a published pointer stays valid, but an index into the old points does not.
void CQCFormView::ReloadData()
{
    WaitCursor wait;
    m_selection.points.clear();
    CQCStatisticSet statistic(QcDatabase::Or(m_db));
    if (statistic.LookupStatistic(m_selection.itemId, m_selection.batchId)) {
        m_selection.average = statistic.m_Average;
        m_selection.sd = statistic.m_SD;
        m_selection.specify = statistic.m_Specify;
    } else {
        m_selection.average = 0.0f;
        m_selection.sd = 0.0f;
        m_selection.specify = false;
    }
    try {
        CQCDataSet data(QcDatabase::Or(m_db));
        data.SetFilter(QStringLiteral("[ItemID] = ? AND [ReagentID] = ?"),
                       {int(m_selection.itemId), int(m_selection.batchId)});
        // The ID settles the order of results with the same date, so equal data gives each point
        // the same index after a reload. The point hints in OnUpdate rely on that index.
        data.SetSort(QStringLiteral("[Date], [ID]"));
        data.Open();
        for (; !data.IsEOF(); data.MoveNext())
            m_selection.points.append({QcControls::DayOf(data.m_Date.date()), data.m_Value, data.m_ID});
    } catch (const DaoException &e) {
        // Points read before the failure stay in m_selection.
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
    }
}

// Lets the database work out average and SD over the compute period, then stores them as the
// specified targets of the pair. The display period plays no part.
void CQCFormView::OnCompute()
{
    WaitCursor wait;
    if (!HasItemAndBatch()) {
        AfxMessageBox(kChooseItem);
        return;
    }
    try {
        Database *db = QcDatabase::Or(m_db);
        Recordset result(db);
        result.Open(Recordset::dbOpenSnapshot,
                    QStringLiteral("SELECT AVG([Value]) AS av, StDev([Value]) AS sd, COUNT(*) AS cnt FROM [Data] "
                                   "WHERE [Date] BETWEEN ? AND ? AND [ItemID] = ? AND [ReagentID] = ?"),
                    {ComputeFrom(), ComputeTo(), int(SelectedItemId()), int(SelectedBatchId())});
        const DaoValue av = result.GetFieldValue(QStringLiteral("av"));
        const DaoValue sd = result.GetFieldValue(QStringLiteral("sd"));
        // AVG is null when no result lies in the period. Nothing has been written at this point,
        // so the stored targets stay as they were.
        if (av.isNull() || sd.isNull()) {
            AfxMessageBox(QStringLiteral("数据量不足, 无法计算平均值和SD."));
            return;
        }
        // The same rounded floats go to the database, m_selection and the edits, so the three
        // agree without a reload.
        const float average = float(QcControls::RoundDecimals(av.toDouble(), 3));
        const float deviation = float(QcControls::RoundDecimals(sd.toDouble(), 3));
        CQCStatisticSet statistic(db);
        statistic.EditOrAdd(SelectedItemId(), SelectedBatchId());
        statistic.m_Average = average;
        statistic.m_SD = deviation;
        statistic.m_Specify = true;
        statistic.SetAllFields();
        statistic.Update();
        m_selection.average = average;
        m_selection.sd = deviation;
        if (m_doc)
            m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_CHANGED, &m_selection);
        SetTarget(m_average, average, "%.6g");
        SetTarget(m_sd, deviation, "%.6g");
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
    }
}

void CQCFormView::OnSaveTargets()
{
    WaitCursor wait;
    if (!HasItemAndBatch()) {
        AfxMessageBox(kChooseItem);
        return;
    }
    const bool checked = m_specify->isChecked();
    float average = 0, deviation = 0;
    // The numbers are read only when the box is ticked, and an unreadable one ends the save before
    // the database is touched. With the box clear, the text in the edits does not matter.
    if (checked && (!QcControls::ReadStrictEdit(m_average, &average) || !QcControls::ReadStrictEdit(m_sd, &deviation)))
        return;
    try {
        CQCStatisticSet statistic(QcDatabase::Or(m_db));
        statistic.EditOrAdd(SelectedItemId(), SelectedBatchId());
        if (checked) {
            statistic.m_Average = average;
            statistic.m_SD = deviation;
        }
        // Unchecked: the stored numbers stay, but are no longer used.
        statistic.m_Specify = checked;
        statistic.SetAllFields();
        statistic.Update();
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
        return;
    }
    // LoadBatches ends in EvaluateSelection, which would find the same pair and keep the old
    // targets; -1 makes it load them again.
    m_selection.itemId = -1;
    LoadBatches();
    if (m_doc)
        m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_CHANGED, &m_selection);
}

void CQCFormView::OnPurge()
{
    const QDate before = PurgeBefore();
    // Every item's and batch's results go: the operator confirms first.
    const QString question = QStringLiteral("将删除 %1 以前所有质控项目和批号的质控数据, 确实要删除吗?")
                                 .arg(QLocale().toString(before, QLocale::ShortFormat));
    // MB_DEFBUTTON2 makes No the default, so a stray Enter deletes nothing.
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    try {
        // Strictly before: with 1 February 2022 chosen, results of 31 January go and those of 1
        // February stay.
        QcDatabase::Or(m_db)->Execute(QStringLiteral("DELETE FROM [Data] WHERE [Date] < ?"), {before});
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
        return;
    }
    // The purge may have taken points of the loaded pair, so they are read again before the views
    // are told.
    if (HasItemAndBatch())
        ReloadData();
    if (m_doc)
        m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_CHANGED, nullptr);
}

void CQCFormView::OnAddBatch()
{
    const qint32 itemId = SelectedItemId();
    if (itemId < 0) {
        AfxMessageBox(kChooseItem);
        return;
    }
    // The type is read from the database and not from kTypeRole, so an item deleted since the list
    // was filled is noticed here.
    int type = 0;
    try {
        CQCItemSet item(QcDatabase::Or(m_db));
        item.SetFilter(QStringLiteral("[ID] = ?"), {int(itemId)});
        item.Open();
        if (item.IsEOF()) {
            AfxMessageBox(QStringLiteral("数据库中不存在该质控项目."));
            return;
        }
        type = item.m_Type;
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
        return;
    }
    CReagentDialog dialog(PageHost::MainWindow() ? PageHost::MainWindow() : window(), m_db, m_doc);
    dialog.m_type = type;
    // Type 0 sets the whole-blood flag, other types clear it. The plasma dialog passes type 1 with
    // the flag 0 in the same way.
    dialog.m_wholeBlood = type == 0 ? 1 : 0;
    // Its hint 21 reloads the batch list.
    PageHost::RunModal(dialog);
}

// Changes only which edits can be used; nothing is stored until OnSaveTargets.
void CQCFormView::OnSpecifyClicked()
{
    m_average->setEnabled(m_specify->isChecked());
    m_sd->setEnabled(m_specify->isChecked());
}

// textEdited comes from typing and not from setText. An emptied edit gives an empty filter, which
// lists all batches of the type again.
void CQCFormView::OnFilterEdited(const QString &text)
{
    LoadBatches(text);
}

void CQCFormView::SendRange()
{
    // The range lives on the stack, so a receiver must copy it and not keep the pointer.
    QCRange range{QcControls::DayOf(DisplayFrom()), QcControls::DayOf(DisplayTo())};
    if (m_doc)
        m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_RANGE, &range);
}

void CQCFormView::OnDisplayDateChanged()
{
    SendRange();
}

// What payload points to depends on the hint: a QCRange for the range, a point index for the two
// point hints. The other cases do not read it.
void CQCFormView::OnUpdate(IDocumentView *, int hint, void *payload)
{
    switch (hint) {
    case CHemraDoc::HINT_SHOW_QC:
        // A filled list is kept; an empty one, for example after a failed read, is tried again.
        if (m_items->count() == 0)
            LoadItems();
        SendRange();
        break;
    case CHemraDoc::HINT_QC_DATA_ADDED:
        // m_selection.itemId is -1 when no pair is loaded, and ReloadData would have nothing to
        // query. The hint goes out in either case.
        if (m_selection.itemId >= 0 && HasItemAndBatch())
            ReloadData();
        if (m_doc)
            m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_CHANGED, nullptr);
        break;
    case CHemraDoc::HINT_QC_RANGE:
        if (const auto *range = static_cast<const QCRange *>(payload)) {
            // Set from the chart: no hint 18 goes back.
            const QSignalBlocker from(DateEdit(IDC_SHOW_FROM));
            // Both edits are blocked before either is set: the first change alone would send the
            // new start with the old end.
            const QSignalBlocker to(DateEdit(IDC_SHOW_TO));
            DateEdit(IDC_SHOW_FROM)->setDate(QcControls::DateOf(range->from));
            DateEdit(IDC_SHOW_TO)->setDate(QcControls::DateOf(range->to));
        }
        break;
    case CHemraDoc::HINT_QC_POINT_DELETED:
    case CHemraDoc::HINT_QC_POINT_CHANGED: {
        const int index = PayloadIndex(payload);
        if (!m_doc || !m_doc->pQCSelection || index < 0 || index >= m_selection.points.size())
            break;
        // A copy, because removeAt moves the next point to this index and a reference would then
        // give the ID of the wrong row to delete.
        const QCPoint point = m_selection.points[index];
        try {
            if (hint == CHemraDoc::HINT_QC_POINT_DELETED) {
                m_selection.points.removeAt(index);
                QcDatabase::Or(m_db)->Execute(QStringLiteral("DELETE FROM [Data] WHERE [ID] = ?"), {int(point.id)});
            } else {
                // The new value comes from m_selection itself, so the sender must have written it
                // there, through pQCSelection, before it sends the hint.
                QcDatabase::Or(m_db)->Execute(QStringLiteral("UPDATE [Data] SET [Value] = ? WHERE [ID] = ?"),
                                              {point.value, int(point.id)});
            }
        } catch (const DaoException &e) {
            AfxMessageBox(e.operatorText(), MB_ICONSTOP);
        }
        break;
    }
    case CHemraDoc::HINT_QC_BATCH_ADDED:
        // The current batch stays chosen if it is still listed, so a new batch does not take over
        // the selection.
        LoadBatches();
        break;
    default:
        break;
    }
}
