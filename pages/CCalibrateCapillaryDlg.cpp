/*
 * Measures two standards of known viscosity m_times times each, fits a line of reading over
 * nominal, and hands two points of that line to the calibration's map. OnStart drives it: Measure
 * walks the runs, MeasureOnce adds a sample, tests and cleans, and FitMap appends the result. The
 * analyser's messages reach Intercept, which sets flags that the nested waits test, so the dialog
 * keeps answering and a second click on the start button arrives as a stop request. m_points
 * collects the runs and, at its end, the two results that OnSave takes.
 */
#include "pages/CCalibrateCapillaryDlg.h"

#include "analyser/CCmd.h"
#include "analyser/CCmdWnd.h"
#include "analyser/CmdMessages.h"
#include "calibration/CCaliBox.h"
#include "document/CHemraDoc.h"
#include "model/LeastSquares.h"
#include "model/ModelTable.h"
#include "pages/DataExchange.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/NumberText.h"
#include "widgets/DialogButtons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Section "CaliCapillary": the standards as the operator left them.
const QString kSection = QStringLiteral("CaliCapillary");
const QString kHole1 = QStringLiteral("Hole1"), kValue1 = QStringLiteral("Value1");
const QString kHole2 = QStringLiteral("Hole2"), kValue2 = QStringLiteral("Value2");
const QString kTimes = QStringLiteral("Times"), kCleanEachTime = QStringLiteral("CleanEachTime");

constexpr float kMinValue = 0.2f, kMaxValue = 5.0f;
constexpr int kMaxTimes = 10;
// How often the dialog's loop looks whether the measuring worker has ended.
constexpr int kPollMs = 20;

// A value as text; an entry that is no number gives the default.
float ReadValue(const CSettingsStore &store, const QString &entry, const char *defaultText)
{
    bool ok = false;
    const float value = store.GetProfileString(kSection, entry, QString::fromLatin1(defaultText)).trimmed().toFloat(&ok);
    return ok ? value : QByteArray(defaultText).toFloat();
}

// The messages of the sequences a measuring starts.
bool IsMeasureMessage(UINT message)
{
    // WM_CMD_DRAIN_FAULT is not in this set: Intercept notes the failure but leaves that message
    // to its usual receiver.
    switch (message) {
    case WM_CMD_SAMPLE_ADDED:
    case WM_CMD_CLEANED:
    case WM_CMD_STOPPED:
        return true;
    default:
        return false;
    }
}

} // namespace

CCalibrateCapillaryDlg::CCalibrateCapillaryDlg(CHemraDoc *doc, CCmd *cmd, CCaliBox *cali, int level, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_pCmd(cmd), m_pCali(cali), m_level(level)
{
    setWindowTitle(QStringLiteral("毛细管标定"));
    auto *layout = new QVBoxLayout(this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("样本所在孔位"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("粘度值"), this), 0, 2);
    const struct
    {
        const char *label;
        int hole, value;
    } rows[] = {{"标样1:", IDC_HOLE1, IDC_VALUE1}, {"标样2:", IDC_HOLE2, IDC_VALUE2}};
    for (int r = 0; r < 2; ++r) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[r].label), this), r + 1, 0);
        for (int c = 0; c < 2; ++c) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(ControlName(c == 0 ? rows[r].hole : rows[r].value));
            grid->addWidget(edit, r + 1, c + 1);
        }
        grid->addWidget(new QLabel(QStringLiteral("mPa.s"), this), r + 1, 3);
    }
    grid->addWidget(new QLabel(QStringLiteral("每样本测量次数"), this), 3, 0);
    auto *times = new QLineEdit(this);
    times->setObjectName(ControlName(IDC_TIMES));
    grid->addWidget(times, 3, 1);
    auto *cleanEach = new QCheckBox(QStringLiteral("每次都清洗"), this);
    cleanEach->setObjectName(ControlName(IDC_CLEAN_EACH));
    cleanEach->hide();
    cleanEach->setEnabled(false);
    grid->addWidget(cleanEach, 3, 2);
    layout->addLayout(grid);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(ControlName(IDC_PROGRESS));
    m_progress->setTextVisible(false);
    // With a range of 0 to 0 Qt would show a busy animation; 0 to 1 at value 0 is an empty bar.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(ControlName(IDC_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("标称值"), QStringLiteral("测量值")});
    const int widths[3] = {60, 80, 80};
    for (int c = 0; c < 3; ++c) {
        m_list->header()->resizeSection(c, widths[c]);
        m_list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    layout->addWidget(m_list);

    auto *buttons = new QHBoxLayout;
    QPushButton *start = MakeControlButton(this, QStringLiteral("开始"), IDC_START);
    start->setDefault(true);
    QPushButton *save = MakeControlButton(this, QStringLiteral("保存并退出"), IDC_SAVE);
    save->setEnabled(false);
    QPushButton *close = MakeControlButton(this, QStringLiteral("取消并退出"), IDC_CLOSE);
    for (QPushButton *b : {start, save, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(start, &QPushButton::clicked, this, &CCalibrateCapillaryDlg::OnStart);
    connect(save, &QPushButton::clicked, this, &CCalibrateCapillaryDlg::OnSave);
    connect(close, &QPushButton::clicked, this, &CCalibrateCapillaryDlg::reject);
}

CCalibrateCapillaryDlg::~CCalibrateCapillaryDlg()
{
    // A dialog that was never shown has read nothing, and writing its members would replace the
    // stored entries. Once shown, it writes them after a cancel too.
    if (!m_initialised)
        return;
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileInt(kSection, kHole1, m_hole1);
    store.WriteProfileString(kSection, kValue1, NumberText::format("%g", double(m_value1)));
    store.WriteProfileInt(kSection, kHole2, m_hole2);
    store.WriteProfileString(kSection, kValue2, NumberText::format("%g", double(m_value2)));
    store.WriteProfileInt(kSection, kTimes, m_times);
    store.WriteProfileInt(kSection, kCleanEachTime, m_cleanEachTime);
}

QLineEdit *CCalibrateCapillaryDlg::Edit(int id) const { return findChild<QLineEdit *>(ControlName(id)); }
QPushButton *CCalibrateCapillaryDlg::Button(int id) const { return findChild<QPushButton *>(ControlName(id)); }

void CCalibrateCapillaryDlg::showEvent(QShowEvent *event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CCalibrateCapillaryDlg::OnInitDialog()
{
    m_initialised = true;
    const int positions = GetPositionCount();
    const CSettingsStore store(CSettingsStore::kWorkstation);
    // Positions count from 1 here, and the defaults are the last two: with 60 positions, 59 and
    // 60.
    m_hole1 = store.GetProfileInt(kSection, kHole1, positions - 1);
    m_value1 = ReadValue(store, kValue1, "0.69");
    m_hole2 = store.GetProfileInt(kSection, kHole2, positions);
    m_value2 = ReadValue(store, kValue2, "1.4");
    m_times = store.GetProfileInt(kSection, kTimes, 3);
    // Set here and not read from the store. The check box is hidden and disabled, so the value
    // stays 1 and MeasureOnce cleans after each run that gets as far as its test.
    m_cleanEachTime = 1;
    UpdateData(false);
    // The nominals become the map's; below the level they are measured, never typed.
    for (int id : {IDC_VALUE1, IDC_VALUE2})
        Edit(id)->setReadOnly(m_level < kTypingLevel);
}

bool CCalibrateCapillaryDlg::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    const int positions = GetPositionCount();
    // Each range check follows its own exchange, because it tests the member just filled. The
    // holes stay 1-based; Measure turns them into indexes.
    DDX_Text(dx, IDC_HOLE1, m_hole1);
    DDV_MinMaxInt(dx, IDC_HOLE1, m_hole1, 1, positions);
    DDX_Text(dx, IDC_VALUE1, m_value1);
    DDV_MinMaxFloat(dx, IDC_VALUE1, m_value1, kMinValue, kMaxValue);
    DDX_Text(dx, IDC_HOLE2, m_hole2);
    DDV_MinMaxInt(dx, IDC_HOLE2, m_hole2, 1, positions);
    DDX_Text(dx, IDC_VALUE2, m_value2);
    DDV_MinMaxFloat(dx, IDC_VALUE2, m_value2, kMinValue, kMaxValue);
    DDX_Text(dx, IDC_TIMES, m_times);
    DDV_MinMaxInt(dx, IDC_TIMES, m_times, 1, kMaxTimes);
    DDX_Check(dx, IDC_CLEAN_EACH, m_cleanEachTime);
    return !dx.m_bFailed;
}

// ---- the measuring -----------------------------------------------------------------

bool CCalibrateCapillaryDlg::Intercept(unsigned message, quintptr, qintptr)
{
    // True means the message was taken here. The flags are set before Wake, so that a waiting
    // condition sees them when it is tested again. m_failed stays set until the next start, which
    // keeps Measure from beginning another run.
    bool taken = true;
    switch (message) {
    case WM_CMD_SAMPLE_ADDED:
        m_sampleAdded = true;
        break;
    case WM_CMD_CLEANED:
        m_cleaned = true;
        break;
    case WM_CMD_STOPPED:
        m_failed = true;
        break;
    case WM_CMD_DRAIN_FAULT:
        // An overflow ended the sequence; the document handles it once the measuring is over.
        m_failed = true;
        taken = false;
        break;
    default:
        return false;
    }
    m_wait.Wake();
    return taken;
}

CCalibrateCapillaryDlg::WaitResult CCalibrateCapillaryDlg::Wait(const std::function<bool()> &done)
{
    return m_wait.Wait(done, [this] { return m_failed; });
}

CCalibrateCapillaryDlg::WaitResult CCalibrateCapillaryDlg::RunTest(float *reading, bool *ok)
{
    // The run goes on a worker so that the stop button and the close box answer meanwhile;
    // the dialog's loop looks for its end every few milliseconds.
    CPointArray points;
    std::atomic<bool> finished{false};
    bool succeeded = false;
    CCmd *cmd = m_pCmd;
    std::thread worker([cmd, &points, &succeeded, &finished] {
        succeeded = cmd->RunTest(&points, kCapillaryCode, nullptr, nullptr);
        finished = true;
    });
    QTimer poll;
    // The worker does not wake the wait itself; this tick makes it test finished about every 20
    // ms.
    connect(&poll, &QTimer::timeout, this, [this] { m_wait.Wake(); });
    poll.start(kPollMs);
    const WaitResult result = Wait([&finished] { return finished.load(); });
    poll.stop();
    // The worker writes to points, succeeded and finished in this stack frame, so it must be
    // joined before returning, also when the wait ended early through a failure or closing; the
    // join then blocks until the run returns. After it, the plain variables can be read without a
    // lock.
    worker.join();
    *ok = succeeded && points.GetSize() > 0;
    // The reading is the x of the first point. A run that reports success without a point counts
    // as failed, and the caller's value stays as it was.
    if (*ok)
        *reading = points[0].x;
    // The run itself is over either way; only closing ends the measuring here.
    return result == WaitResult::Closing ? result : WaitResult::Done;
}

void CCalibrateCapillaryDlg::ResetHole(int position)
{
    if (CHole *hole = m_doc->GetHole(position)) {
        hole->Reset();
        hole->nState = 0;
    }
}

void CCalibrateCapillaryDlg::AddRow(const QString &first, const QString &nominal, const QString &reading)
{
    auto *item = new QTreeWidgetItem(m_list, {first, nominal, reading});
    for (int c = 0; c < 3; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

CCalibrateCapillaryDlg::WaitResult CCalibrateCapillaryDlg::MeasureOnce(int position, float nominal, int row, bool last)
{
    CHole *hole = m_doc->GetHole(position);
    if (!hole)
        return WaitResult::Failed;
    hole->nCode = kCapillaryCode;
    // Cleared before the command goes out: a flag left from the previous run would end the wait at
    // once, and clearing it afterwards could wipe an answer that had already come.
    m_sampleAdded = false;
    m_pCmd->AddSample(position);
    WaitResult result = Wait([this] { return m_sampleAdded; });
    if (result != WaitResult::Done)
        return result;

    float reading = 0;
    bool ok = false;
    // Only closing leaves here. A failed test is recorded below and its position goes on to the
    // cleaning like that of a good one.
    if (RunTest(&reading, &ok) == WaitResult::Closing)
        return WaitResult::Closing;
    if (ok) {
        m_points.Add(nominal, reading);
        AddRow(NumberText::format("%d", row), NumberText::format("%g", double(nominal)),
               NumberText::format("%g", double(reading)));
    } else {
        // Keeps one entry per tested run. The pair cannot be mistaken for a measurement, as
        // nominals start at 0.2.
        m_points.Add(-1.0f, -1.0f);
        AddRow(NumberText::format("%d", row), QStringLiteral("-"), QStringLiteral("-"));
    }

    // A stop or a standard's last run brings the cleaning whatever the setting, so the sample is
    // not left behind when the measuring ends or moves to the other standard.
    if (m_stop || last || m_cleanEachTime) {
        m_cleaned = false;
        m_pCmd->Clean(position, true, true);
        result = Wait([this] { return m_cleaned; });
    }
    return result;
}

CCalibrateCapillaryDlg::WaitResult CCalibrateCapillaryDlg::Measure()
{
    // The document and the analyser get indexes from 0: position 5 in the edit is index 4.
    const int holes[2] = {m_hole1 - 1, m_hole2 - 1};
    const float values[2] = {m_value1, m_value2};
    int row = 0;
    for (int k = 0; k < 2 && !m_stop; ++k) {
        for (int r = 0; r < m_times; ++r) {
            // Nothing more starts once a sequence has failed (the first cleaning too).
            if (m_failed)
                return WaitResult::Failed;
            // Rows are numbered through both standards: with three runs each the second begins at
            // row 4, and last is true for rows 3 and 6.
            const WaitResult result = MeasureOnce(holes[k], values[k], ++row, r == m_times - 1);
            if (result == WaitResult::Closing) {
                // The position may still be in use: nothing more reaches the analyser.
                ResetHole(holes[k]);
                return result;
            }
            m_progress->setValue(m_progress->value() + 1);
            ResetHole(holes[k]);
            if (result == WaitResult::Failed)
                return result;
            if (m_stop)
                break;
        }
    }
    // Also reached after a stop, so OnStart has to test m_stop itself before it fits.
    return WaitResult::Done;
}

bool CCalibrateCapillaryDlg::FitMap()
{
    // Failed runs stand in the list but not in the line.
    CPointArray measured;
    bool atStandard[2] = {false, false};
    for (int i = 0; i < m_points.GetSize(); ++i) {
        const CPointF &p = m_points[i];
        if (p.x == -1.0f && p.y == -1.0f)
            continue;
        measured.Add(p);
        // Comparing floats exactly works because p.x is a copy of m_value1 or m_value2, and the
        // members do not change during a measuring: they are read from the edits only at the
        // start.
        atStandard[0] = atStandard[0] || p.x == m_value1;
        atStandard[1] = atStandard[1] || p.x == m_value2;
    }
    // One nominal gives no line: its fit would be 0, 0 and the map could never be inverted.
    if (!atStandard[0] || !atStandard[1] || m_value1 == m_value2)
        return false;
    float q[2] = {0, 0};
    // With two distinct nominals the least-squares line runs through the mean reading of each
    // standard. Readings 10 and 12 at nominal 1 and 18 and 20 at nominal 2 give 3 + 8x, so the
    // results are 11 and 19.
    FitPolynomial(measured.GetData(), measured.GetSize(), q, 2);
    const float nominals[2] = {m_value1, m_value2};
    float readings[2];
    for (int i = 0; i < 2; ++i) {
        readings[i] = EvaluatePolynomial(q, 2, nominals[i]);
        // The results have to be the last two entries, in the order of the standards, because
        // OnSave takes them from the end. They are added and listed even if the test below then
        // rejects the map.
        m_points.Add(nominals[i], readings[i]);
        AddRow(QStringLiteral("结果%1").arg(i + 1), NumberText::format("%g", double(nominals[i])),
               NumberText::format("%g", double(readings[i])));
    }
    // Equal readings (a flat line) would make the map divide by zero.
    return std::isfinite(readings[0]) && std::isfinite(readings[1]) && readings[0] != readings[1];
}

void CCalibrateCapillaryDlg::EnableControls(bool enable)
{
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The start button stays usable because it is the stop button during a measuring, and the
        // hidden check box stays disabled. The save button is switched with the rest, so OnStart
        // sets its real state after enabling the controls.
        if (child == Button(IDC_START) || child->objectName() == ControlName(IDC_CLEAN_EACH))
            continue;
        child->setEnabled(enable);
    }
}

void CCalibrateCapillaryDlg::OnStart()
{
    if (m_running) {
        // This click came in through the event loop of a wait inside the first OnStart call. The
        // flag does not interrupt a run: the current one and its cleaning still finish.
        m_stop = true;
        return;
    }
    if (!m_pCmd || !m_pCali || !m_doc) {
        AfxMessageBox(QStringLiteral("未联机!"), MB_ICONSTOP);
        return;
    }
    if (!UpdateData(true))
        return;
    m_running = true;
    m_stop = false;
    m_failed = false;
    m_mapReady = false;
    EnableControls(false);
    Button(IDC_START)->setText(QStringLiteral("停止"));
    // One step per run of both standards: three times gives a range of 6.
    m_progress->setRange(0, 2 * m_times);
    m_progress->setValue(0);
    m_list->clear();
    m_points.RemoveAll();
    {
        WaitCursor wait;
        // Stays Failed if Begin refuses; then nothing is sent to the analyser and no map is
        // fitted.
        WaitResult result = WaitResult::Failed;
        if (m_wait.Begin(m_pCmd->pWnd.get(),
                         [this](UINT message, WPARAM wParam, LPARAM lParam) { return Intercept(message, wParam, lParam); },
                         IsMeasureMessage)) {
            m_pCmd->Clean(-1, true, false);
            result = Measure();
            // Held messages (a failure's report) go on to the command layer now, unless
            // the application's closing left sequences under way.
            m_wait.End(result == WaitResult::Closing);
        }
        m_progress->setValue(m_progress->maximum());
        EnableControls(true);
        Button(IDC_START)->setText(QStringLiteral("开始"));
        // A stopped, failed or ended measuring leaves the map alone.
        m_mapReady = !m_stop && result == WaitResult::Done && m_points.GetSize() >= 2 && FitMap();
        Button(IDC_SAVE)->setEnabled(m_mapReady);
    }
    m_running = false;
    m_stop = false;
}

void CCalibrateCapillaryDlg::OnSave()
{
    const int n = m_points.GetSize();
    if (!m_mapReady || m_running || n < 2)
        return;
    for (int i = 0; i < 2; ++i) {
        // With three runs per standard and no failure n is 8, so the results are entries 6 and 7:
        // x is the nominal, y the fitted reading.
        const CPointF &p = m_points[n - 2 + i];
        m_pCali->SetMapNominal(i, p.x);
        m_pCali->SetMapMeasured(i, p.y);
    }
    m_pCali->SetModified(true);
    accept();
}

void CCalibrateCapillaryDlg::reject()
{
    // While m_running is set OnStart is still on the stack, so Esc asks for a stop and the dialog
    // stays open.
    if (m_running) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

void CCalibrateCapillaryDlg::closeEvent(QCloseEvent *event)
{
    // The current run and its cleaning finish first; the dialog stays until then.
    if (m_running) {
        m_stop = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
