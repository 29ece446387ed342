/*
 * Measures a sample in a pre-run, then holds the test unit at a chosen shear rate until the
 * operator stops it. OnStart checks the target, runs PreRun unless Shift is held, and passes
 * control to HoldShearRate, which polls the rate and shows the pre-run viscosity once the readings
 * settle. Both waiting loops run on the dialog's own thread and process events themselves, so
 * button handlers run inside them. OnStop merely sets m_stop, which the loops consume through
 * TakeStop. Those events may also run the shut-down, hence the CommandHeld checks before the
 * command is used again.
 */
#include "pages/CStableTestDlg.h"

#include "analyser/CCmd485.h"
#include "analyser/CDeviceException.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CHole.h"
#include "calibration/CCaliTesmar.h"
#include "document/CHemraDoc.h"
#include "pages/DataExchange.h"
#include "pages/MeasureRun.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "platform/Clock.h"
#include "widgets/DialogButtons.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

namespace {

// Serves as both the bars' range and the bit mask in MoveBars, so it must remain a power of two
// minus one.
constexpr int kBarMax = 4095;

QPushButton *MakeButton(const QString &text, int id, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("controlId", id);
    // Keeps Enter in the target field from pressing a button of the dialog.
    button->setAutoDefault(false);
    return button;
}

// Gives null for a null command, for one that is not a CCmd485 and for one without a test unit, so
// callers need a single test.
CDeviceTest *TestUnitOf(CCmd *cmd)
{
    auto *bus = dynamic_cast<CCmd485 *>(cmd);
    return bus ? bus->TestUnit() : nullptr;
}

} // namespace

CStableTestDlg::CStableTestDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_pCmd(cmd), m_pCali(cali)
{
    setWindowTitle(QStringLiteral("稳态测量"));
    // Asks the window system for the keys held at the moment of the call, not the state left by
    // the last event processed.
    m_shiftHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };

    m_target = new QLineEdit(QString::asprintf("%.2f", double(m_fTarget)), this);
    m_target->setObjectName(ControlName(IDC_TARGET));
    m_rate = new QLineEdit(this);
    m_rate->setReadOnly(true);
    m_visc = new QLineEdit(this);
    m_visc->setReadOnly(true);
    m_status = new QLabel(this);
    m_start = MakeButton(QStringLiteral("开始"), IDC_START, this);
    m_stopButton = MakeButton(QStringLiteral("停止"), IDC_STOP, this);
    m_stopButton->setEnabled(false);
    m_close = MakeButton(QStringLiteral("关闭"), IDC_CLOSE, this);
    m_clean = MakeButton(QStringLiteral("清洗"), IDC_CLEAN, this);
    m_bar1 = new QProgressBar(this);
    m_bar2 = new QProgressBar(this);
    for (QProgressBar *bar : {m_bar1, m_bar2}) {
        bar->setRange(0, kBarMax);
        bar->setTextVisible(false);
    }
    m_bar1->setValue(kBarMax);
    m_bar2->setValue(0);
    m_start->setEnabled(TestUnitOf(cmd) != nullptr);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("请输入测量切变率(1/s)"), this), 0, 0);
    grid->addWidget(m_target, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前切变率(1/s)"), this), 1, 0);
    grid->addWidget(m_rate, 1, 1);
    // What is shown is the pre-run's viscosity at 100 1/s, not one at the held rate.
    grid->addWidget(new QLabel(QStringLiteral("预温粘度(100 1/s, mPa.s)"), this), 2, 0);
    grid->addWidget(m_visc, 2, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_start, m_stopButton, m_clean, m_close})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_bar1);
    layout->addWidget(m_bar2);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this, &CStableTestDlg::OnStart);
    connect(m_stopButton, &QPushButton::clicked, this, &CStableTestDlg::OnStop);
    connect(m_clean, &QPushButton::clicked, this, &CStableTestDlg::OnClean);
    // Closing goes through reject, so the button obeys the same refusal during a run as Escape
    // does.
    connect(m_close, &QPushButton::clicked, this, &CStableTestDlg::reject);
}

CStableTestDlg::~CStableTestDlg() = default;

QPushButton *CStableTestDlg::Button(int id) const
{
    switch (id) {
    case IDC_START:
        return m_start;
    case IDC_STOP:
        return m_stopButton;
    case IDC_CLOSE:
        return m_close;
    case IDC_CLEAN:
        return m_clean;
    default:
        return nullptr;
    }
}

// A zero is shown as an empty field, not as 0.00.
QString CStableTestDlg::Number(float value)
{
    return value == 0.0f ? QString() : QString::asprintf("%.2f", double(value));
}

// Compares the sample variance with the square of a tenth of the mean, which saves a square root.
// Five readings of 190 and five of 210 give a variance of 1000 / 9, about 111, below 20 * 20 =
// 400, so they are stable. All zeros are not, because the comparison is strict.
bool CStableTestDlg::IsStable(const float (&ring)[kReadings])
{
    double mean = 0.0;
    for (float v : ring)
        mean += v;
    mean /= kReadings;
    double variance = 0.0;
    for (float v : ring)
        variance += (v - mean) * (v - mean);
    variance /= kReadings - 1;
    return (0.1 * mean) * (0.1 * mean) > variance;
}

void CStableTestDlg::reject()
{
    // Only stop ends a start, so the rotor is always released.
    if (m_running)
        return;
    QDialog::reject();
}

// The window's close box arrives here, so it needs the same refusal as reject.
void CStableTestDlg::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Buttons and m_running change together: while a run is on, only stop can be pressed, and the
// closing paths refuse.
void CStableTestDlg::SetIdle(bool idle)
{
    m_start->setEnabled(idle);
    m_clean->setEnabled(idle);
    m_close->setEnabled(idle);
    m_stopButton->setEnabled(!idle);
    m_running = !idle;
}

// The low 12 bits of the clock sweep the bars in opposite directions every 4096 ms. At tick 5000
// they are 904, so the second bar shows 904 and the first 3191. This shows activity, not progress.
void CStableTestDlg::MoveBars()
{
    const int ms = int(tickMs() & kBarMax);
    m_bar1->setValue(kBarMax - ms);
    m_bar2->setValue(ms);
}

// Returns true only when m_pPreRun and m_fPreVisc hold a new result. A stop or a failed run
// empties m_raw, so no partial curve is left behind.
bool CStableTestDlg::PreRun()
{
    MeasureRun run(m_pCmd, &m_raw, 1, nullptr);
    run.Start();
    while (!run.WaitStep()) {
        QCoreApplication::processEvents();
        MoveBars();
        if (TakeStop()) {
            // The events just processed may have released the command, so the unit is looked up
            // again only while it is still held.
            if (CDeviceTest *unit = CommandHeld(m_pCmd) ? TestUnitOf(m_pCmd) : nullptr)
                unit->Stop();
            run.StopPumping();
            m_raw.RemoveAll();
            m_status->setText(QStringLiteral("测量取消"));
            return false;
        }
    }
    if (!run.Join()) {
        m_raw.RemoveAll();
        m_status->setText(QStringLiteral("测量取消"));
        return false;
    }
    // Without a calibration both values stay 0 and the model is built from them.
    float out[2] = {0.0f, 0.0f};
    if (m_pCali)
        m_pCali->Analyse(m_raw.GetData(), m_raw.GetSize(), out, true, 1);
    m_pPreRun = std::make_unique<CViscDataTesmar>(out[0], out[1]);
    m_fPreVisc = m_pPreRun->Evaluate(100.0f);
    return true;
}

void CStableTestDlg::HoldShearRate()
{
    // The pre-run's last events may have run the shut-down.
    CDeviceTest *unit = CommandHeld(m_pCmd) ? TestUnitOf(m_pCmd) : nullptr;
    if (!unit) {
        m_status->setText(QStringLiteral("测量取消"));
        return;
    }
    m_status->setText(QStringLiteral("正在稳定切变率..."));
    {
        // The lock covers one exchange with the unit at a time and is free while the loop waits.
        std::lock_guard lock(m_pCmd->lockTest);
        CDeviceDesc::RepeatOrThrow([&] { return unit->SetShearRate(m_fTarget); });
    }
    float ring[kReadings] = {};
    int index = 0;
    int count = 0;
    m_bStable = false;
    bool shown = false;
    quint64 last = tickMs();
    // Reaching stability does not end the loop; the rate is held and displayed until stop is
    // pressed or the command is released.
    while (!TakeStop()) {
        QCoreApplication::processEvents();
        // The unit pointer was obtained before the loop, so it must not be used once the shut-down
        // has released the command.
        if (!CommandHeld(m_pCmd))
            break;
        MoveBars();
        // Between readings the loop sleeps only 10 ms at a time to keep the buttons responsive. At
        // the default 2000 ms, ten readings take at least 20 seconds.
        if (tickMs() - last < m_pollMs) {
            sleepMs(10);
            continue;
        }
        last = tickMs();
        float rate = 0.0f;
        CCommandResult result;
        {
            std::lock_guard lock(m_pCmd->lockTest);
            result = unit->ReadShearRate(&rate);
        }
        // A repeated value is not counted as a new reading. The shown flag lets the first one
        // through even if it equals the rate left from an earlier start.
        if (result.Failed() || (shown && rate == m_fShearRate))
            continue;
        shown = true;
        m_fShearRate = rate;
        m_rate->setText(Number(rate));
        // The ring starts as zeros, so it is judged only after ten readings have filled it; from
        // then on each new value replaces the oldest. Once set, m_bStable stays set for the rest
        // of this hold.
        if (!m_bStable) {
            ring[index] = rate;
            index = (index + 1) % kReadings;
            if (++count >= kReadings && IsStable(ring)) {
                m_bStable = true;
                m_status->setText(QStringLiteral("切变率已稳定"));
            }
        }
        // The pre-run's value as it was measured: nothing measures at the held rate.
        if (m_bStable)
            m_visc->setText(Number(m_fPreVisc));
    }
}

void CStableTestDlg::OnStart()
{
    if (!m_pCmd) {
        AfxMessageBox(QStringLiteral("未联机!"), MB_ICONSTOP);
        return;
    }
    // The unit takes the rate in hundredths in 16 bits: no more than 655.35 1/s fits.
    float target = m_fTarget;
    CDataExchange dx(this, true);
    DDX_Text(dx, IDC_TARGET, target);
    DDV_MinMaxFloat(dx, IDC_TARGET, target, 0.0f, kMaxTarget);
    if (dx.m_bFailed)
        return;
    m_fTarget = target;
    if (!TestUnitOf(m_pCmd))
        return;

    // Drops a stop left over from before, which would otherwise end the new run at once. The
    // buttons are switched next, before the first loop processes events, so that start cannot be
    // entered twice.
    m_stop = false;
    SetIdle(false);
    m_pPreRun.reset();
    m_raw.RemoveAll();
    m_rate->clear();
    m_visc->clear();
    m_status->setText(QStringLiteral("正在预温..."));

    try {
        // Holding Shift skips the pre-run. The function object is tested first because calling an
        // empty one would throw.
        if (m_shiftHeld && m_shiftHeld()) {
            HoldShearRate();
        } else if (PreRun()) {
            HoldShearRate();
        }
    } catch (const CException &e) {
        m_status->setText(QStringLiteral("测量失败"));
        e.ReportError();
    }
    // The shut-down may have released the command object meanwhile.
    if (CommandHeld(m_pCmd))
        m_pCmd->SetCuttingDisc(false, 0);
    // Reached after a normal end, a cancel and a caught CException alike, so the dialog can be
    // closed again.
    SetIdle(true);
}

void CStableTestDlg::OnClean()
{
    if (!m_pCmd || !m_doc)
        return;
    CHole *hole = m_doc->GetHole(0);
    if (!hole)
        return;
    WaitCursor cursor;
    // CleanPosition is called while the hole's code is 0; the code is put back afterwards, so the
    // document keeps its sample.
    const SampleCode previous = hole->nCode;
    hole->nCode = 0;
    m_pCmd->CleanPosition(hole, false);
    hole->nCode = previous;
}
