/*
 * Turns the command layer's asynchronous sequences into straight-line code: a step is started
 * through m_pCmd, Intercept records its completion message in a flag or a hole's state, and Wait
 * returns once that is set. A finished test is analysed, listed through the subclass's ListRun and
 * kept in m_runs for correction and saving. List rows and m_runs share their indexes, so whatever
 * removes or adds one must do the same to the other. The subclass has to build its rows of
 * controls before the dialog is first shown, because initialisation looks the controls up by
 * object name.
 */
#include "pages/ControlRunDialog.h"

#include "analyser/CCmd.h"
#include "analyser/CCmdWnd.h"
#include "analyser/CmdMessages.h"
#include "calibration/CCaliTesmar.h"
#include "document/CHemraDoc.h"
#include "model/CQCDataSet.h"
#include "model/CQCItemSet.h"
#include "model/CQCReagentSet.h"
#include "model/ModelTable.h"
#include "model/QcDatabase.h"
#include "pages/QcControls.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "widgets/DialogButtons.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <bit>

namespace {

const QString kReagentValue = QStringLiteral("Reagent");

// The wait cursor and the disabled dialog for the scope of a run.
class RunScope
{
public:
    // The nested loops of a run keep delivering input events, so the disabled dialog is what stops
    // the operator from editing or deleting in the middle of it.
    explicit RunScope(QWidget *dialog) : m_dialog(dialog) { m_dialog->setEnabled(false); }
    ~RunScope() { m_dialog->setEnabled(true); }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    QWidget *m_dialog;
    WaitCursor m_wait;
};

// The messages of the sequences a run starts.
bool IsRunMessage(UINT message)
{
    // Keep this list equal to the cases of Intercept: a message missing here would no longer be
    // swallowed after an abandoned run.
    switch (message) {
    case WM_CMD_MIXED:
    case WM_CMD_SAMPLE_ADDED:
    case WM_CMD_TEST_DONE:
    case WM_CMD_CLEANED:
    case WM_CMD_LIVE_POINT:
    case WM_CMD_CLEAR_CURVE:
    case WM_CMD_STOPPED:
        return true;
    default:
        return false;
    }
}

// Inserts a batch number in its sorted place; its index.
int InsertSorted(QComboBox *box, const QString &text)
{
    // An equal text is passed over, so a duplicate lands after its twin: adding "A1" to "A1", "B1"
    // gives index 1. The comparison is by character, which puts "10" before "9".
    int i = 0;
    while (i < box->count() && QString::compare(box->itemText(i), text) <= 0)
        ++i;
    box->insertItem(i, text);
    return i;
}

} // namespace

ControlRunDialog::ControlRunDialog(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent,
                                   Database *db)
    : QDialog(parent), m_pCmd(cmd), m_pCali(cali), m_doc(doc), m_db(db), m_level(level)
{
}

ControlRunDialog::~ControlRunDialog() = default;

// The search runs on each call and gives null for a control the subclass has not built.
QLineEdit *ControlRunDialog::Edit(int id) const { return findChild<QLineEdit *>(ControlName(id)); }
QPushButton *ControlRunDialog::Button(int id) const { return findChild<QPushButton *>(ControlName(id)); }

// ---- the controls ------------------------------------------------------------------

QHBoxLayout *ControlRunDialog::MakePositionRow()
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("质控物所在孔位(&H)"), this);
    label->setObjectName(ControlName(IDC_HOLE_LABEL));
    auto *first = new QLineEdit(this);
    first->setObjectName(ControlName(IDC_FIRST));
    label->setBuddy(first);
    auto *dash = new QLabel(QStringLiteral("-"), this);
    dash->setObjectName(ControlName(IDC_DASH));
    auto *last = new QLineEdit(this);
    last->setObjectName(ControlName(IDC_LAST));
    row->addWidget(label);
    row->addWidget(first);
    row->addWidget(dash);
    row->addWidget(last);
    return row;
}

QHBoxLayout *ControlRunDialog::MakeBatchRow()
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("批号:"), this));
    m_batchBox = new QComboBox(this);
    m_batchBox->setObjectName(ControlName(IDC_BATCH));
    m_batchBox->setEditable(true);
    // Typed text stays out of the list on Enter, so eventFilter can still tell a typed number from
    // a listed one by searching the list.
    m_batchBox->setInsertPolicy(QComboBox::NoInsert);
    m_batchBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_batchBox->setMinimumContentsLength(12);
    row->addWidget(m_batchBox, 1);
    QPushButton *addBatch = MakeControlButton(this, QStringLiteral("增加批号"), IDC_ADD_BATCH);
    row->addWidget(addBatch);
    connect(addBatch, &QPushButton::clicked, this, &ControlRunDialog::OnAddBatch);
    // activated comes from the operator's choice, not from setCurrentIndex or setEditText, so
    // loading settings or adding a batch does not overwrite the targets.
    connect(m_batchBox, &QComboBox::activated, this, [this](int index) { OnBatchSelected(m_batchBox->itemText(index)); });
    m_batchBox->lineEdit()->installEventFilter(this);
    return row;
}

QTreeWidget *ControlRunDialog::MakeList()
{
    m_list = new QTreeWidget(this);
    m_list->setObjectName(ControlName(IDC_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    return m_list;
}

QHBoxLayout *ControlRunDialog::MakeButtonRow()
{
    auto *row = new QHBoxLayout;
    QPushButton *run = MakeControlButton(this, QStringLiteral("增加测试(&T)"), IDC_RUN);
    QPushButton *remove = MakeControlButton(this, QStringLiteral("删除(&D)"), IDC_DELETE);
    QPushButton *save = MakeControlButton(this, QStringLiteral("保存(&S)"), IDC_SAVE);
    QPushButton *correct = MakeControlButton(this, QStringLiteral("校准(&V)"), IDC_CORRECT);
    QPushButton *reset = MakeControlButton(this, QStringLiteral("复位参数(&R)"), IDC_RESET);
    QPushButton *close = MakeControlButton(this, QStringLiteral("关闭(&C)"), IDC_CLOSE);
    // Hidden (the correction also disabled) until a privileged operator opens the dialog.
    correct->hide();
    correct->setEnabled(false);
    reset->hide();
    for (QPushButton *b : {run, remove, save, correct, reset, close})
        row->addWidget(b);
    connect(run, &QPushButton::clicked, this, &ControlRunDialog::OnRun);
    connect(remove, &QPushButton::clicked, this, &ControlRunDialog::OnDelete);
    connect(save, &QPushButton::clicked, this, &ControlRunDialog::OnSave);
    connect(correct, &QPushButton::clicked, this, &ControlRunDialog::OnCorrect);
    connect(reset, &QPushButton::clicked, this, &ControlRunDialog::OnReset);
    connect(close, &QPushButton::clicked, this, &ControlRunDialog::reject);
    return row;
}

void ControlRunDialog::showEvent(QShowEvent *event)
{
    // OnInitDialog is virtual and could not reach the subclass from this class's constructor. The
    // flag keeps a later show from reloading the settings over what the operator has typed.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void ControlRunDialog::LoadBatches(bool reportErrors)
{
    try {
        CQCReagentSet batches(QcDatabase::Or(m_db));
        batches.SetFilter(QStringLiteral("[Type] = ?"), {BatchType()});
        batches.Open();
        for (; !batches.IsEOF(); batches.MoveNext())
            InsertSorted(m_batchBox, batches.m_BatchNo);
    } catch (const DaoException &e) {
        if (reportErrors)
            AfxMessageBox(e.operatorText(), MB_ICONSTOP);
    }
}

void ControlRunDialog::AddBatchNumber(const QString &batchNo)
{
    m_batchBox->setCurrentIndex(InsertSorted(m_batchBox, batchNo));
}

void ControlRunDialog::HidePositionsWithoutTray()
{
    if (GetCurrentModel()->bAutoSampler)
        return;
    // The edits are hidden, not removed, so loading and storing the settings still finds them and
    // keeps their values.
    for (int id : {IDC_HOLE_LABEL, IDC_FIRST, IDC_DASH, IDC_LAST})
        findChild<QWidget *>(ControlName(id))->hide();
}

void ControlRunDialog::LoadEditSettings(const QString &section, std::span<const EditSetting> values)
{
    const CSettingsStore store(CSettingsStore::kWorkstation);
    // This sets the text without looking up the batch, so the targets restored below are the ones
    // last left in the edits, not those of the database.
    m_batchBox->setEditText(store.GetProfileString(section, kReagentValue, QString()));
    for (const EditSetting &v : values)
        Edit(v.control)->setText(
            store.GetProfileString(section, QString::fromLatin1(v.name), QString::fromLatin1(v.defaultValue)));
}

void ControlRunDialog::StoreEditSettings(const QString &section, std::span<const EditSetting> values) const
{
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileString(section, kReagentValue, m_batchBox->currentText());
    for (const EditSetting &v : values)
        store.WriteProfileString(section, QString::fromLatin1(v.name), Edit(v.control)->text());
}

void ControlRunDialog::ShowCorrectionForLevel()
{
    if (MayCorrect()) {
        Button(IDC_CORRECT)->show();
        Button(IDC_RESET)->show();
    }
    // With no runs listed yet, the default CanCorrect leaves the correction button visible but
    // disabled.
    EnableCorrection();
}

bool ControlRunDialog::MayCorrect() const
{
    return m_level >= kCorrectionLevel;
}

void ControlRunDialog::EnableCorrection()
{
    Button(IDC_CORRECT)->setEnabled(MayCorrect() && CanCorrect());
}

// Text that is already in the list is skipped here, since choosing it has raised activated. The
// event always goes on to the base class, so the line edit still handles its loss of focus.
bool ControlRunDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a typed batch number looks up its targets as choosing one from the list does.
    if (m_batchBox && watched == m_batchBox->lineEdit() && event->type() == QEvent::FocusOut
        && m_batchBox->findText(m_batchBox->currentText()) < 0)
        OnBatchSelected(m_batchBox->currentText());
    return QDialog::eventFilter(watched, event);
}

// ---- the run -----------------------------------------------------------------------

bool ControlRunDialog::Intercept(unsigned message, quintptr wParam, qintptr lParam)
{
    // Read as a tray position for WM_CMD_MIXED alone; other messages use wParam differently or not
    // at all.
    const int position = int(qint64(wParam));
    switch (message) {
    case WM_CMD_MIXED:
        if (CHole *hole = m_doc->GetHole(position))
            hole->nState = 3;
        break;
    case WM_CMD_SAMPLE_ADDED:
        m_sampleAdded = true;
        break;
    case WM_CMD_TEST_DONE:
        m_testDone = true;
        break;
    case WM_CMD_CLEANED:
        m_cleaned = true;
        break;
    // The floats travel as raw bits: 0x3F800000 has to become 1.0, where a numeric conversion
    // would give 1065353216.
    case WM_CMD_LIVE_POINT:
        // (time, shear rate) travel as (lParam, wParam).
        if (m_current)
            m_current->Add(std::bit_cast<float>(quint32(lParam)), std::bit_cast<float>(quint32(wParam)));
        break;
    // Drops the points received so far but keeps the run, so the test goes on filling the same
    // object.
    case WM_CMD_CLEAR_CURVE:
        if (m_current)
            m_current->RemoveAll();
        break;
    case WM_CMD_STOPPED:
        // Stays set until the next OnRun, so each later wait of this run whose condition does not
        // already hold fails too.
        m_stopped = true;
        break;
    default:
        // Held and handed to the command layer once the run is over (the drain fault).
        return false;
    }
    // Live points wake the loop as well; the wait then finds its condition unmet and goes back to
    // sleep.
    m_wait.Wake();
    return true;
}

bool ControlRunDialog::Wait(const std::function<bool()> &done)
{
    // The condition is looked at before the stop flag, so a step whose completion has arrived
    // counts as done even if a stop came with it.
    return m_wait.Wait(done, [this] { return m_stopped; }) == CmdWindowWait::Result::Done;
}

void ControlRunDialog::ResetHole(int position)
{
    if (CHole *hole = m_doc->GetHole(position)) {
        hole->Reset();
        hole->nState = 0;
    }
}

void ControlRunDialog::Analyse(CViscDataTesmar &run) const
{
    float out[2] = {0, 0};
    // Analysis fills two coefficients from the run's points; ListRun and Means then work from
    // these, so a run must pass through here before it is listed.
    m_pCali->Analyse(run.GetData(), run.GetSize(), out, NoYield(), 1);
    run.SetCoefficients({out[0], out[1]});
}

bool ControlRunDialog::RunOnce(int position, SampleCode code)
{
    // Position -1 stands for a test without the tray: there is no hole to mark, and cleaning goes
    // through Clean instead of CleanPosition.
    CHole *hole = position >= 0 ? m_doc->GetHole(position) : nullptr;
    m_runs.push_back(std::make_unique<CViscDataTesmar>());
    // Live points are added through this pointer. It stays valid if m_runs grows, because the
    // vector holds pointers and the run itself does not move.
    m_current = m_runs.back().get();
    // Cleared before the test starts, so the completion of an earlier one cannot end this wait.
    m_testDone = false;
    m_pCmd->StartTest(code, position);
    if (!Wait([this] { return m_testDone; })) {
        // An unfinished test lists nothing.
        m_runs.pop_back();
        m_current = nullptr;
        return false;
    }
    // Detached before analysis, so a point that arrives late, during cleaning for instance, cannot
    // change a run that is already listed.
    m_current = nullptr;
    Analyse(*m_runs.back());
    ListRun(int(m_runs.size()) - 1);
    m_cleaned = false;
    if (hole) {
        hole->nState = 6;
        m_pCmd->CleanPosition(hole, true);
    } else {
        m_pCmd->Clean(-1, false, true);
    }
    // When cleaning is cut short the caller sees a run that ended early, but the finished test
    // stays in the list.
    return Wait([this] { return m_cleaned; });
}

bool ControlRunDialog::RunPositions()
{
    // Positions are typed from 1 and used from 0: "3" becomes 2. Empty or non-numeric text
    // converts to 0, becomes -1 and fails the range check below.
    int first = Edit(IDC_FIRST)->text().trimmed().toInt() - 1;
    int last = Edit(IDC_LAST)->text().trimmed().toInt() - 1;
    const int count = GetPositionCount();
    for (int id : {IDC_FIRST, IDC_LAST}) {
        const int p = id == IDC_FIRST ? first : last;
        if (p < 0 || p >= count) {
            // RunScope has disabled the dialog, and a disabled edit cannot take the focus.
            setEnabled(true);
            AfxMessageBox(QStringLiteral("请输入一个正确的孔位!"));
            Edit(id)->setFocus();
            // True although nothing was tested: no sequence has been started, so the interceptor
            // can be popped normally instead of staying to swallow messages.
            return true;
        }
    }
    // A range typed backwards is accepted: 5 to 2 runs 2 to 5.
    if (last < first)
        std::swap(first, last);
    const SampleCode code = TestCode(true);
    for (int n = first; n <= last; ++n) {
        CHole *hole = m_doc->GetHole(n);
        hole->Reset();
        hole->nCode = code;
        // The states this run steps a hole through: 1 waiting, 2 mixing started, 3 mixed (set by
        // Intercept), 4 sampling, 6 cleaning, and 0 once it is reset.
        hole->nState = 1;
    }
    // The next tube mixes while this one is tested in the cell; the capillary takes them
    // one at a time.
    const bool overlap = SampleChannel(code) != kCapillaryChannel;
    bool complete = true;
    // Declared outside the loop because the reset at the end continues from it. With holes 0 to 3,
    // a failed wait at hole 1 breaks with n at 1 and resets 1, 2 and 3; a failed RunOnce there
    // resets hole 1 at once, and the increment leaves 2 and 3.
    int n = first;
    for (; n <= last && complete; ++n) {
        CHole *hole = m_doc->GetHole(n);
        // With overlap, the previous round has already started mixing this hole, which is then in
        // state 2 or 3; mixing it again here would repeat the step. If it is in state 3, the wait
        // below returns at once.
        if (hole->nState == 1) {
            hole->nState = 2;
            m_pCmd->Mix(n);
        }
        if (!Wait([hole] { return hole->nState == 3; })) {
            complete = false;
            break;
        }
        hole->nState = 4;
        m_sampleAdded = false;
        m_pCmd->AddSample(n);
        if (!Wait([this] { return m_sampleAdded; })) {
            complete = false;
            break;
        }
        if (overlap && n + 1 <= last) {
            // Marked before Mix is called, so the mixed message can move it on to 3 and the next
            // round does not start it again.
            m_doc->GetHole(n + 1)->nState = 2;
            m_pCmd->Mix(n + 1);
        }
        complete = RunOnce(n, code);
        ResetHole(n);
    }
    // A run that ended early leaves no position behind in a state of its own.
    for (; n <= last; ++n)
        ResetHole(n);
    return complete;
}

void ControlRunDialog::OnRun()
{
    if (m_running || !m_pCmd || !m_pCali || !m_doc)
        return;
    if (!m_pCmd->pWnd)
        return;
    // Set before the first nested loop, in which a close request or another run request could
    // arrive; OnRun, reject and closeEvent all test it.
    m_running = true;
    // Cleared once for the whole run and not per step, so a stop at one position ends the
    // remaining ones too.
    m_stopped = false;
    {
        RunScope scope(this);
        if (m_wait.Begin(m_pCmd->pWnd.get(),
                         [this](UINT message, WPARAM wParam, LPARAM lParam) { return Intercept(message, wParam, lParam); },
                         IsRunMessage)) {
            const bool complete = GetCurrentModel()->bAutoSampler ? RunPositions() : RunOnce(-1, TestCode(false));
            // What a run left behind when it ended early reaches nobody: the command
            // layer must not take up positions the dialog has reset.
            m_wait.End(!complete);
        }
    }
    m_running = false;
    EnableCorrection();
}

// ---- the list and saving -----------------------------------------------------------

void ControlRunDialog::OnDelete()
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_list->selectedItems())
        rows << m_list->indexOfTopLevelItem(item);
    // Removing from the highest row down keeps the remaining indexes valid: with rows 1 and 3
    // selected, taking 1 first would move the old row 3 to 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        delete m_list->takeTopLevelItem(row);
        m_runs.erase(m_runs.begin() + row);
    }
    EnableCorrection();
}

void ControlRunDialog::Reanalyse()
{
    for (size_t i = 0; i < m_runs.size(); ++i) {
        // A run without points cannot be analysed again, so its row keeps the values it has.
        if (m_runs[i]->IsEmpty())
            continue;
        Analyse(*m_runs[i]);
        ListRun(int(i));
    }
}

void ControlRunDialog::OnSave()
{
    if (m_runs.empty())
        return;
    const QString batchNo = m_batchBox->currentText();
    if (batchNo.isEmpty()) {
        AfxMessageBox(QStringLiteral("请输入批号"));
        m_batchBox->setFocus();
        return;
    }
    const QList<ItemMean> means = Means();
    try {
        Database *db = QcDatabase::Or(m_db);
        CQCReagentSet batch(db);
        batch.SetFilter(QStringLiteral("[BatchNo] = ? AND [Type] = ?"), {batchNo, BatchType()});
        // If a number is stored twice for this type, the record with the lowest ID receives the
        // results.
        batch.SetSort(QStringLiteral("[ID]"));
        batch.Open();
        if (batch.IsEOF()) {
            AfxMessageBox(QStringLiteral("数据库中找不到该批号\"%1\", 请先增加批号.").arg(batchNo));
            m_batchBox->setFocus();
            return;
        }
        CQCItemSet items(db);
        items.Open();
        CQCDataSet data(db);
        data.Open();
        for (const ItemMean &m : means) {
            // An item the database does not know is passed over, and the other means are still
            // stored.
            if (!items.FindFirst(QStringLiteral("[Code] = ?"), {QString::fromLatin1(m.code)}))
                continue;
            data.AddNew();
            data.m_ItemID = items.m_ID;
            data.m_ReagentID = batch.m_ID;
            // Midnight UTC of the chosen day, so the local time zone does not shift the stored
            // date.
            data.m_Date = m_today.startOfDay(Qt::UTC);
            data.m_Value = float(QcControls::RoundDecimals(m.mean, 2));
            data.SetAllFields();
            data.Update();
        }
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
        return;
    }
    // Reached after all the records went in without a database error, so views are not told of a
    // save that failed.
    m_doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_DATA_ADDED, nullptr);
}

void ControlRunDialog::reject()
{
    // Escape and the close button both arrive here, and leaving during a run would take the dialog
    // away from under its waiting loops.
    if (m_running)
        return;
    SaveSettings();
    QDialog::reject();
}

void ControlRunDialog::closeEvent(QCloseEvent *event)
{
    // A run cannot be left half-way; the dialog closes once it is over.
    if (m_running) {
        event->ignore();
        return;
    }
    // QDialog answers a close of the visible dialog by calling reject(), so the settings are saved
    // on this path as well.
    QDialog::closeEvent(event);
}
