#include "pages/CVerifyDlg.h"

#include "analyser/CCmd.h"
#include "analyser/CCmdWnd.h"
#include "analyser/CmdMessages.h"
#include "calibration/CCaliTesmar.h"
#include "document/CHemraDoc.h"
#include "model/CQCDataSet.h"
#include "model/CQCItemSet.h"
#include "model/CQCReagentSet.h"
#include "model/CQCStatisticSet.h"
#include "model/ModelTable.h"
#include "model/QcDatabase.h"
#include "pages/CReagentDialog.h"
#include "pages/IPageHost.h"
#include "pages/QcControls.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "widgets/DialogButtons.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <bit>

namespace {

// Section "Verify": the dialog's controls as the operator left them.
const QString kVerify = QStringLiteral("Verify");
struct VerifyValue
{
    const char *name;
    int control;
    const char *defaultValue;
};
const VerifyValue kVerifyValues[] = {
    {"EDIT1", CVerifyDlg::IDC_FIRST, "1"},    {"EDIT8", CVerifyDlg::IDC_LAST, "1"},
    {"EDIT2", CVerifyDlg::IDC_TARGET1, ""},   {"EDIT3", CVerifyDlg::IDC_TOL1, ""},
    {"EDIT9", CVerifyDlg::IDC_TARGET50, ""},  {"EDIT10", CVerifyDlg::IDC_TOL50, ""},
    {"EDIT4", CVerifyDlg::IDC_TARGET200, ""}, {"EDIT5", CVerifyDlg::IDC_TOL200, ""},
};
const QString kReagentValue = QStringLiteral("Reagent");

const float kShearRates[3] = {1.0f, 50.0f, 200.0f};

// The codes of the three whole-blood items and their target and tolerance edits.
struct ItemTargets
{
    const char *code;
    int target, tolerance;
};
const ItemTargets kItemTargets[] = {{"ViscLow", CVerifyDlg::IDC_TARGET1, CVerifyDlg::IDC_TOL1},
                                    {"ViscMiddle", CVerifyDlg::IDC_TARGET50, CVerifyDlg::IDC_TOL50},
                                    {"ViscHigh", CVerifyDlg::IDC_TARGET200, CVerifyDlg::IDC_TOL200}};

// The wait cursor and the disabled dialog for the scope of a run.
class RunScope
{
public:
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

void InsertSorted(QComboBox *box, const QString &text)
{
    int i = 0;
    while (i < box->count() && QString::compare(box->itemText(i), text) <= 0)
        ++i;
    box->insertItem(i, text);
}

} // namespace

CVerifyDlg::CVerifyDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent, Database *db)
    : QDialog(parent), m_pCmd(cmd), m_pCali(cali), m_doc(doc), m_db(db), m_level(level)
{
    setWindowTitle(QStringLiteral("非牛顿质控"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("注意:此处仅用来测试非牛顿质控液."), this));

    auto *holes = new QHBoxLayout;
    auto *holeLabel = new QLabel(QStringLiteral("质控物所在孔位(&H)"), this);
    holeLabel->setObjectName(ControlName(IDC_HOLE_LABEL));
    auto *first = new QLineEdit(this);
    first->setObjectName(ControlName(IDC_FIRST));
    holeLabel->setBuddy(first);
    auto *dash = new QLabel(QStringLiteral("-"), this);
    dash->setObjectName(ControlName(IDC_DASH));
    auto *last = new QLineEdit(this);
    last->setObjectName(ControlName(IDC_LAST));
    holes->addWidget(holeLabel);
    holes->addWidget(first);
    holes->addWidget(dash);
    holes->addWidget(last);
    layout->addLayout(holes);

    auto *batchRow = new QHBoxLayout;
    batchRow->addWidget(new QLabel(QStringLiteral("批号:"), this));
    m_batchBox = new QComboBox(this);
    m_batchBox->setObjectName(ControlName(IDC_BATCH));
    m_batchBox->setEditable(true);
    m_batchBox->setInsertPolicy(QComboBox::NoInsert);
    m_batchBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_batchBox->setMinimumContentsLength(12);
    batchRow->addWidget(m_batchBox, 1);
    QPushButton *addBatch = MakeControlButton(this, QStringLiteral("增加批号"), IDC_ADD_BATCH);
    batchRow->addWidget(addBatch);
    layout->addLayout(batchRow);

    auto *targets = new QGroupBox(QStringLiteral("质控物粘度范围"), this);
    auto *grid = new QGridLayout(targets);
    const struct
    {
        const char *label;
        int target, tolerance;
    } rows[] = {{"&1(1/s):", IDC_TARGET1, IDC_TOL1}, {"&50(1/s):", IDC_TARGET50, IDC_TOL50},
                {"&200(1/s):", IDC_TARGET200, IDC_TOL200}};
    for (int r = 0; r < 3; ++r) {
        auto *label = new QLabel(QString::fromUtf8(rows[r].label), targets);
        auto *target = new QLineEdit(targets);
        target->setObjectName(ControlName(rows[r].target));
        label->setBuddy(target);
        auto *tolerance = new QLineEdit(targets);
        tolerance->setObjectName(ControlName(rows[r].tolerance));
        grid->addWidget(label, r, 0);
        grid->addWidget(target, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("±"), targets), r, 2);
        grid->addWidget(tolerance, r, 3);
        grid->addWidget(new QLabel(QStringLiteral("mPa.s"), targets), r, 4);
    }
    layout->addWidget(targets);

    auto *listLabel = new QLabel(QStringLiteral("实际测试值(&A)"), this);
    layout->addWidget(listLabel);
    m_list = new QTreeWidget(this);
    listLabel->setBuddy(m_list);
    m_list->setObjectName(ControlName(IDC_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_list);

    auto *buttons = new QHBoxLayout;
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
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(run, &QPushButton::clicked, this, &CVerifyDlg::OnRun);
    connect(remove, &QPushButton::clicked, this, &CVerifyDlg::OnDelete);
    connect(save, &QPushButton::clicked, this, &CVerifyDlg::OnSave);
    connect(correct, &QPushButton::clicked, this, &CVerifyDlg::OnCorrect);
    connect(reset, &QPushButton::clicked, this, &CVerifyDlg::OnReset);
    connect(close, &QPushButton::clicked, this, &CVerifyDlg::reject);
    connect(addBatch, &QPushButton::clicked, this, &CVerifyDlg::OnAddBatch);
    connect(m_batchBox, &QComboBox::activated, this, [this](int index) { OnBatchSelected(m_batchBox->itemText(index)); });
    m_batchBox->lineEdit()->installEventFilter(this);
}

CVerifyDlg::~CVerifyDlg() = default;

QLineEdit *CVerifyDlg::Edit(int id) const { return findChild<QLineEdit *>(ControlName(id)); }
QPushButton *CVerifyDlg::Button(int id) const { return findChild<QPushButton *>(ControlName(id)); }

void CVerifyDlg::showEvent(QShowEvent *event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CVerifyDlg::OnInitDialog()
{
    m_initialised = true;
    try {
        CQCReagentSet batches(QcDatabase::Or(m_db));
        batches.SetFilter(QStringLiteral("[Type] = ?"), {0});
        batches.Open();
        for (; !batches.IsEOF(); batches.MoveNext())
            InsertSorted(m_batchBox, batches.m_BatchNo);
    } catch (const DaoException &e) {
        AfxMessageBox(e.message(), MB_ICONSTOP);
    }
    if (!GetCurrentModel()->bAutoSampler) {
        for (int id : {IDC_HOLE_LABEL, IDC_FIRST, IDC_DASH, IDC_LAST})
            findChild<QWidget *>(ControlName(id))->hide();
    }
    const CSettingsStore store(CSettingsStore::kWorkstation);
    m_batchBox->setEditText(store.GetProfileString(kVerify, kReagentValue, QString()));
    for (const VerifyValue &v : kVerifyValues)
        Edit(v.control)->setText(store.GetProfileString(kVerify, QString::fromLatin1(v.name),
                                                        QString::fromLatin1(v.defaultValue)));
    QStringList titles;
    for (float rate : kShearRates)
        titles << NumberText::format("%g(1/s)", double(rate));
    m_list->setHeaderLabels(titles);
    for (int c = 0; c < 3; ++c)
        m_list->header()->resizeSection(c, m_list->viewport()->width() / 3);
    if (MayCorrect()) {
        Button(IDC_CORRECT)->show();
        Button(IDC_RESET)->show();
    }
    EnableCorrection();
}

bool CVerifyDlg::MayCorrect() const
{
    return m_level >= kCorrectionLevel;
}

void CVerifyDlg::EnableCorrection()
{
    Button(IDC_CORRECT)->setEnabled(MayCorrect() && !m_runs.empty());
}

bool CVerifyDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a typed batch number looks up its targets as choosing one from the list does.
    if (watched == m_batchBox->lineEdit() && event->type() == QEvent::FocusOut
        && m_batchBox->findText(m_batchBox->currentText()) < 0)
        OnBatchSelected(m_batchBox->currentText());
    return QDialog::eventFilter(watched, event);
}

void CVerifyDlg::OnBatchSelected(const QString &batchNo)
{
    for (const ItemTargets &item : kItemTargets) {
        CQCStatisticSet statistic(QcDatabase::Or(m_db));
        // Only specified targets are shown; computed ones leave the edits as they are.
        if (!statistic.LookupStatisticByBatchAndCode(QString::fromLatin1(item.code), batchNo) || !statistic.m_Specify)
            continue;
        Edit(item.target)->setText(NumberText::format("%g", double(statistic.m_Average)));
        Edit(item.tolerance)->setText(NumberText::format("%g", double(statistic.m_SD * 2)));
    }
}

// ---- the run -----------------------------------------------------------------------

bool CVerifyDlg::Intercept(unsigned message, quintptr wParam, qintptr lParam)
{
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
    case WM_CMD_LIVE_POINT:
        // (time, shear rate) travel as (lParam, wParam).
        if (m_current)
            m_current->Add(std::bit_cast<float>(quint32(lParam)), std::bit_cast<float>(quint32(wParam)));
        break;
    case WM_CMD_CLEAR_CURVE:
        if (m_current)
            m_current->RemoveAll();
        break;
    case WM_CMD_STOPPED:
        m_stopped = true;
        break;
    default:
        // Held and handed to the command layer once the run is over (the drain fault).
        return false;
    }
    m_wait.Wake();
    return true;
}

bool CVerifyDlg::Wait(const std::function<bool()> &done)
{
    return m_wait.Wait(done, [this] { return m_stopped; }) == CmdWindowWait::Result::Done;
}

void CVerifyDlg::ResetHole(int position)
{
    if (CHole *hole = m_doc->GetHole(position)) {
        hole->Reset();
        hole->nState = 0;
    }
}

void CVerifyDlg::Analyse(CViscDataTesmar &run) const
{
    float out[2] = {0, 0};
    m_pCali->Analyse(run.GetData(), run.GetSize(), out, false, 1);
    run.SetCoefficients({out[0], out[1]});
}

void CVerifyDlg::ListRun(int row)
{
    QTreeWidgetItem *item = row < m_list->topLevelItemCount() ? m_list->topLevelItem(row) : new QTreeWidgetItem(m_list);
    for (int c = 0; c < 3; ++c)
        item->setText(c, NumberText::format("%.2f", double(m_runs[size_t(row)]->Evaluate(kShearRates[c]))));
}

bool CVerifyDlg::RunOnce(int position)
{
    CHole *hole = position >= 0 ? m_doc->GetHole(position) : nullptr;
    m_runs.push_back(std::make_unique<CViscDataTesmar>());
    m_current = m_runs.back().get();
    m_testDone = false;
    m_pCmd->StartTest(hole ? hole->nCode : 0, position);
    if (!Wait([this] { return m_testDone; })) {
        // An unfinished test lists nothing.
        m_runs.pop_back();
        m_current = nullptr;
        return false;
    }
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
    return Wait([this] { return m_cleaned; });
}

bool CVerifyDlg::RunPositions()
{
    int first = Edit(IDC_FIRST)->text().trimmed().toInt() - 1;
    int last = Edit(IDC_LAST)->text().trimmed().toInt() - 1;
    const int count = GetPositionCount();
    for (int id : {IDC_FIRST, IDC_LAST}) {
        const int p = id == IDC_FIRST ? first : last;
        if (p < 0 || p >= count) {
            setEnabled(true);
            AfxMessageBox(QStringLiteral("请输入一个正确的孔位!"));
            Edit(id)->setFocus();
            return true;
        }
    }
    if (last < first)
        std::swap(first, last);
    for (int n = first; n <= last; ++n) {
        CHole *hole = m_doc->GetHole(n);
        hole->Reset();
        hole->nCode = 0;
        hole->nState = 1;
    }
    bool complete = true;
    int n = first;
    for (; n <= last && complete; ++n) {
        CHole *hole = m_doc->GetHole(n);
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
        // The next tube mixes while this one is tested.
        if (n + 1 <= last) {
            m_doc->GetHole(n + 1)->nState = 2;
            m_pCmd->Mix(n + 1);
        }
        complete = RunOnce(n);
        ResetHole(n);
    }
    // A run that ended early leaves no position behind in a state of its own.
    for (; n <= last; ++n)
        ResetHole(n);
    return complete;
}

void CVerifyDlg::OnRun()
{
    if (m_running || !m_pCmd || !m_pCali || !m_doc)
        return;
    m_running = true;
    m_stopped = false;
    {
        RunScope scope(this);
        if (m_wait.Begin(m_pCmd->pWnd.get(),
                         [this](UINT message, WPARAM wParam, LPARAM lParam) { return Intercept(message, wParam, lParam); },
                         IsRunMessage)) {
            const bool complete = GetCurrentModel()->bAutoSampler ? RunPositions() : RunOnce(-1);
            // What a run left behind when it ended early reaches nobody: the command
            // layer must not take up positions the dialog has reset.
            m_wait.End(!complete);
        }
    }
    m_running = false;
    EnableCorrection();
}

// ---- the list, saving and the correction -------------------------------------------

void CVerifyDlg::OnDelete()
{
    QList<int> rows;
    for (QTreeWidgetItem *item : m_list->selectedItems())
        rows << m_list->indexOfTopLevelItem(item);
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        delete m_list->takeTopLevelItem(row);
        m_runs.erase(m_runs.begin() + row);
    }
    EnableCorrection();
}

void CVerifyDlg::OnSave()
{
    if (m_runs.empty())
        return;
    const QString batchNo = m_batchBox->currentText();
    if (batchNo.isEmpty()) {
        AfxMessageBox(QStringLiteral("请输入批号"));
        m_batchBox->setFocus();
        return;
    }
    double sums[3] = {0, 0, 0};
    for (const auto &run : m_runs) {
        for (int c = 0; c < 3; ++c)
            sums[c] += run->Evaluate(kShearRates[c]);
    }
    const double n = double(m_runs.size());
    const double means[3] = {sums[0] / n, sums[1] / n, sums[2] / n};
    try {
        Database *db = QcDatabase::Or(m_db);
        CQCReagentSet batch(db);
        batch.SetFilter(QStringLiteral("[BatchNo] = ? AND [Type] = ?"), {batchNo, 0});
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
        const struct
        {
            const char *code;
            double mean;
        } results[] = {{"ViscLow", means[0]}, {"ViscHigh", means[2]}, {"ViscMiddle", means[1]}};
        for (const auto &r : results) {
            if (!items.FindFirst(QStringLiteral("[Code] = ?"), {QString::fromLatin1(r.code)}))
                continue;
            data.AddNew();
            data.m_ItemID = items.m_ID;
            data.m_ReagentID = batch.m_ID;
            data.m_Date = m_today.startOfDay(Qt::UTC);
            data.m_Value = float(QcControls::RoundDecimals(r.mean, 2));
            data.SetAllFields();
            data.Update();
        }
    } catch (const DaoException &e) {
        AfxMessageBox(e.message(), MB_ICONSTOP);
        return;
    }
    m_doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_DATA_ADDED, nullptr);
}

void CVerifyDlg::Reanalyse()
{
    for (size_t i = 0; i < m_runs.size(); ++i) {
        if (m_runs[i]->IsEmpty())
            continue;
        Analyse(*m_runs[i]);
        ListRun(int(i));
    }
}

void CVerifyDlg::OnCorrect()
{
    // Only a privileged operator changes the calibration, whatever shows the button.
    if (!MayCorrect() || m_runs.empty())
        return;
    float values[6];
    const int ids[6] = {IDC_TARGET1, IDC_TOL1, IDC_TARGET50, IDC_TOL50, IDC_TARGET200, IDC_TOL200};
    for (int i = 0; i < 6; ++i) {
        if (!QcControls::ReadFloatEdit(Edit(ids[i]), &values[i]))
            return;
    }
    m_target1 = values[0];
    m_tol1 = values[1];
    m_target50 = values[2];
    m_tol50 = values[3];
    m_target200 = values[4];
    m_tol200 = values[5];
    double m1 = 0, m200 = 0;
    for (const auto &run : m_runs) {
        m1 += run->Evaluate(1.0f);
        m200 += run->Evaluate(200.0f);
    }
    m1 /= double(m_runs.size());
    m200 /= double(m_runs.size());
    // A mean of 0 would put an infinite factor into the calibration.
    if (!(m1 > 0) || !(m200 > 0)) {
        AfxMessageBox(QStringLiteral("质控测试结果为0, 不能用来校准参数."), MB_ICONEXCLAMATION);
        return;
    }
    m_pCali->SetParam(1, float(m_pCali->GetParam(1) * m_target1 / m1));
    m_pCali->SetParam(0, float(m_pCali->GetParam(0) * m_target200 / m200));
    Reanalyse();
}

void CVerifyDlg::OnReset()
{
    if (!MayCorrect())
        return;
    m_pCali->SetParam(0, 1.0f);
    m_pCali->SetParam(1, 1.0f);
    Reanalyse();
}

void CVerifyDlg::SetTargetEdits(float t1, float tol1, float t50, float tol50, float t200, float tol200)
{
    const std::pair<int, float> values[] = {{IDC_TARGET1, t1},   {IDC_TOL1, tol1},     {IDC_TARGET50, t50},
                                            {IDC_TOL50, tol50}, {IDC_TARGET200, t200}, {IDC_TOL200, tol200}};
    for (const auto &[id, value] : values)
        Edit(id)->setText(NumberText::format("%g", double(value)));
}

void CVerifyDlg::OnAddBatch()
{
    CReagentDialog dialog(this, m_db, m_doc);
    dialog.m_type = 0;
    dialog.m_wholeBlood = 1;
    if (PageHost::RunModal(dialog) != QDialog::Accepted)
        return;
    const QString batchNo = dialog.m_batch.m_BatchNo;
    InsertSorted(m_batchBox, batchNo);
    m_batchBox->setCurrentIndex(m_batchBox->findText(batchNo));
    SetTargetEdits(dialog.m_target1, dialog.m_tol1, dialog.m_target50, dialog.m_tol50, dialog.m_target200,
                   dialog.m_tol200);
}

void CVerifyDlg::reject()
{
    if (m_running)
        return;
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileString(kVerify, kReagentValue, m_batchBox->currentText());
    for (const VerifyValue &v : kVerifyValues)
        store.WriteProfileString(kVerify, QString::fromLatin1(v.name), Edit(v.control)->text());
    QDialog::reject();
}

void CVerifyDlg::closeEvent(QCloseEvent *event)
{
    // A run cannot be left half-way; the dialog closes once it is over.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
