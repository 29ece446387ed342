/*
 * Starts whole-blood and plasma tests, assisted sampling and cleaning from push buttons, and shows
 * a running operation by a blinking button and a progress bar. The document's nMode tells which
 * one runs: 1 whole blood, 2 plasma, 3 sampling, 4 cleaning, 5 capillary plasma, 6 capillary
 * cleaning. To start one, the document must first agree; then nMode is set and the pane disabled,
 * and only after both may StartBlink run, because it reads both. The end arrives as
 * HINT_POSITION_STATE in OnUpdate or, for sampling, from a single-shot timer, and both go through
 * EnableButtons(true).
 */
#include "screens/CPaneView.h"

#include "document/CHemraDoc.h"
#include "document/DocumentSettings.h"
#include "model/AppSettings.h"
#include "model/ModelTable.h"
#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"
#include "platform/CSettingsStore.h"
#include "screens/ScreenPictures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBarMargin = 8;

// The progress bar (1116) that takes the cleaning sequences' posted PBM_SETRANGE and
// PBM_SETPOS.
class PaneProgress : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;

protected:
    // Handles the two messages itself and passes other events to QProgressBar, so normal painting
    // and layout go on working.
    bool event(QEvent *event) override
    {
        if (CMessageEvent *message = CMessageEvent::from(event)) {
            switch (message->message()) {
            case PBM_SETRANGE:
                // The upper limit is the high word of lParam; the low word is ignored and the
                // range starts at 0. An lParam of 0x02580000 gives 0x0258, a range of 0 to 600.
                setRange(0, int((quint64(message->lParam()) >> 16) & 0xFFFF));
                return true;
            case PBM_SETPOS:
                setValue(int(message->wParam()));
                return true;
            default:
                break;
            }
        }
        return QProgressBar::event(event);
    }
};

} // namespace

CPaneView::CPaneView(QWidget *parent, CHemraDoc *doc)
    : QWidget(parent), m_doc(doc ? doc : CHemraDoc::instance()),
      m_logo(ScreenPictures::Picture(ScreenPictures::kPaneLogo))
{
    // The rows must stay in the order of the ids 1073 to 1078, since Button() turns an id into an
    // index by subtraction.
    const struct
    {
        int id;
        const char *text;
    } buttons[] = {
        {IDC_WHOLE_BLOOD, "全血测试(F5)"}, {IDC_PLASMA, "血浆测试(F6)"}, {IDC_SAMPLING, "辅助加样(F7)"},
        {IDC_CLEAN, "清洗(F9)"}, {IDC_CAPILLARY_PLASMA, "毛细管测血浆(F8)"}, {IDC_CLEAN_CAPILLARY, "清洗毛细管(F10)"},
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    int column = 0;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QString::number(b.id));
        button->setMinimumHeight(30);
        // Reached by the Tab key only, so a click doesn't move the keyboard focus to the button.
        button->setFocusPolicy(Qt::TabFocus);
        m_buttons << button;
        // Three buttons to a row: the fifth has column 4 and lands in row 1, column 1.
        grid->addWidget(button, column / 3, column % 3);
        ++column;
    }
    m_progress = new PaneProgress(this);
    m_progress->setObjectName(QString::number(IDC_PROGRESS));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(12);
    m_progress->setRange(0, 100);
    m_autoClean = new QCheckBox(QStringLiteral("测试完成后自动清洗"), this);
    m_autoClean->setObjectName(QString::number(IDC_AUTO_CLEAN));

    auto *left = new QVBoxLayout;
    left->setContentsMargins(kBarMargin, 6, 0, 4);
    left->addLayout(grid);
    left->addWidget(m_autoClean);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto *formBox = new QWidget(this);
    formBox->setLayout(left);
    formBox->setFixedWidth(kDesignWidth - 20);
    row->addWidget(formBox);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    layout->addLayout(row);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(kBarMargin, 0, kBarMargin, 0);   // stretched less twice its margin
    bar->addWidget(m_progress);
    layout->addLayout(bar);

    connect(Button(IDC_WHOLE_BLOOD), &QPushButton::clicked, this, &CPaneView::OnWholeBloodTest);
    connect(Button(IDC_PLASMA), &QPushButton::clicked, this, &CPaneView::OnPlasmaTest);
    connect(Button(IDC_CAPILLARY_PLASMA), &QPushButton::clicked, this, &CPaneView::OnCapillaryPlasmaTest);
    // SetAssistedSampling has disabled the pane and set mode 3 by the time it returns 1, which
    // StartBlink relies on. When it returns 0 the pane stays as it was.
    connect(Button(IDC_SAMPLING), &QPushButton::clicked, this, [this] {
        if (SetAssistedSampling(true))
            StartBlink(Button(IDC_SAMPLING));
    });
    connect(Button(IDC_CLEAN), &QPushButton::clicked, this, &CPaneView::OnClean);
    connect(Button(IDC_CLEAN_CAPILLARY), &QPushButton::clicked, this, &CPaneView::OnCleanCapillary);
    // clicked comes from the operator only, so the setChecked in OnInitialUpdate doesn't write the
    // setting back.
    connect(m_autoClean, &QCheckBox::clicked, this, &CPaneView::OnAutoCleanClicked);

    m_samplingTimer.setSingleShot(true);
    m_samplingTimer.setInterval(kSamplingMs);
    connect(&m_samplingTimer, &QTimer::timeout, this, &CPaneView::OnSamplingTimer);
    m_blinkTimer.setInterval(kBlinkMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CPaneView::OnBlinkTimer);

    const bool capillary = GetCurrentModel()->bCapillary;
    Button(IDC_CAPILLARY_PLASMA)->setVisible(capillary);
    Button(IDC_CLEAN_CAPILLARY)->setVisible(capillary);
    m_progress->setVisible(false);   // shown while the pane is disabled

    // Registers the pane with the document twice, as its pPane and as a view for hints; the
    // destructor undoes both.
    if (m_doc) {
        m_doc->pPane = this;
        m_doc->AddView(this);
    }
}

CPaneView::~CPaneView()
{
    // Assisted sampling always ends with the pane (decision: without EnsureReady).
    if (m_doc && m_doc->nMode == 3)
        SetAssistedSampling(false);
    WriteAutoClean();
    if (m_doc) {
        m_doc->RemoveView(this);
        // Cleared only if it still points here: a newer pane may have registered itself before
        // this one is destroyed.
        if (m_doc->pPane == this)
            m_doc->pPane = nullptr;
    }
}

// Gives null for an id outside the button range. For example 1076 - 1073 = 3 is the cleaning
// button.
QPushButton *CPaneView::Button(int id) const
{
    const int index = id - IDC_WHOLE_BLOOD;
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

// The handle through which messages can be posted to the bar; PaneProgress::event receives them.
HWND CPaneView::ProgressBar() const
{
    return CMailbox::handleOf(m_progress);
}

// Keeps the colour in the "face" property as well, since FaceOf reads it from there and not from
// the style sheet.
void CPaneView::SetFace(QPushButton *button, const QColor &face)
{
    button->setProperty("face", face);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; border: 1px solid %2;"
                                         " border-radius: 3px; padding: 2px 6px; }"
                                         "QPushButton:disabled { color: rgb(40, 40, 40); }")
                              .arg(face.name(), face.darker(140).name()));
}

QColor CPaneView::FaceOf(const QPushButton *button) const
{
    return button->property("face").value<QColor>();
}

// An invalid colour removes the style sheet, so the bar goes back to the look of the widget style.
void CPaneView::SetBarColour(const QColor &colour)
{
    m_barColour = colour;
    if (!colour.isValid()) {
        m_progress->setStyleSheet(QString());
        return;
    }
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background-color: %1; border: 1px solid gray; }"
                                             "QProgressBar::chunk { background-color: %2; }")
                                  .arg(kFace.name(), colour.name()));
}

void CPaneView::OnInitialUpdate()
{
    const bool capillary = GetCurrentModel()->bCapillary;
    for (QPushButton *button : m_buttons)
        SetFace(button, kFace);
    Button(IDC_CAPILLARY_PLASMA)->setVisible(capillary);
    Button(IDC_CLEAN_CAPILLARY)->setVisible(capillary);

    // Re-created while an operation runs (a layout switch): disabled, that button blinking.
    const int mode = m_doc ? m_doc->nMode : 0;
    // Mode 0 means nothing runs, so entry 0 of the table is only a filler that lets the mode be
    // the index: mode 5 gives the capillary plasma button.
    if (mode >= 1 && mode <= 6) {
        static constexpr int kButtonOfMode[7] = {0, IDC_WHOLE_BLOOD, IDC_PLASMA, IDC_SAMPLING,
                                                 IDC_CLEAN, IDC_CAPILLARY_PLASMA, IDC_CLEAN_CAPILLARY};
        const int id = kButtonOfMode[mode];
        // Without a capillary unit those two buttons are hidden, so for their modes the pane is
        // left enabled and nothing blinks.
        if (capillary || (id != IDC_CAPILLARY_PLASMA && id != IDC_CLEAN_CAPILLARY)) {
            EnableButtons(false);
            StartBlink(Button(id));
        }
    }
    SetBarColour(m_barColour);
    const CSettingsStore store(CSettingsStore::kWorkstation);
    m_autoClean->setChecked(store.GetProfileInt(AppSettings::kSettings, DocumentSettings::kAutoClean,
                                                DocumentSettings::kAutoCleanDefault)
                            != 0);
}

// Common start of the three tests. If the document refuses, nothing has changed yet and the pane
// stays usable. Otherwise nMode must be set and the pane disabled before StartBlink, which returns
// at once on an enabled pane and chooses the bar's look by mode.
bool CPaneView::StartTest(quint32 code, int mode, QPushButton *button)
{
    if (!m_doc || !m_doc->StartSingleTest(code))
        return false;
    m_doc->nMode = mode;
    EnableButtons(false);
    StartBlink(button);
    return true;
}

void CPaneView::OnWholeBloodTest()
{
    StartTest(0, 1, Button(IDC_WHOLE_BLOOD));
}

void CPaneView::OnPlasmaTest()
{
    StartTest(1, 2, Button(IDC_PLASMA));
}

void CPaneView::OnCapillaryPlasmaTest()
{
    // The plasma code 1 combined with the capillary channel bits; OnUpdate later tells a capillary
    // test by that channel.
    StartTest(kCapillaryChannel | 1u, 5, Button(IDC_CAPILLARY_PLASMA));
}

// Returns 1 when the switch was made, 0 when there is no document or the analyser isn't ready.
// Switching on arms the 10-second timer whose timeout calls this again with false; switching off
// early stops that timer.
int CPaneView::SetAssistedSampling(bool on)
{
    if (!m_doc)
        return 0;
    if (on) {
        if (!m_doc->EnsureReady(true))
            return 0;
        m_doc->pCmd->SetCuttingDisc(true, 0);
        EnableButtons(false);
        m_samplingTimer.start();
        m_doc->nMode = 3;
        return 1;
    }
    // Switching off never asks: the cutting disc stops when a command object exists, and
    // the pane comes back even when the analyser has gone.
    if (m_doc->pCmd)
        m_doc->pCmd->SetCuttingDisc(false, 0);
    EnableButtons(true);
    m_samplingTimer.stop();
    m_doc->nMode = 0;
    return 1;
}

// Returns 1 if cleaning was started, else 0. EnsureReady comes first because pCmd is used without
// a check after it. OnCleanCapillary differs in Clean's second argument, the mode and the button.
int CPaneView::OnClean()
{
    if (!m_doc || !m_doc->EnsureReady(true))
        return 0;
    m_doc->pCmd->Clean(-1, false, true);
    m_doc->nMode = 4;
    EnableButtons(false);
    StartBlink(Button(IDC_CLEAN));
    return 1;
}

int CPaneView::OnCleanCapillary()
{
    if (!m_doc || !m_doc->EnsureReady(true))
        return 0;
    m_doc->pCmd->Clean(-1, true, true);
    m_doc->nMode = 6;
    EnableButtons(false);
    StartBlink(Button(IDC_CLEAN_CAPILLARY));
    return 1;
}

// Enabling also ends the blinking, disabling doesn't start it. nMode is left alone, so a caller
// that ends an operation has to see to it separately.
void CPaneView::EnableButtons(bool enable)
{
    setEnabled(enable);
    if (enable) {
        m_blinkTimer.stop();
        // The blink may have stopped in its bright phase, so the normal face is put back before
        // the pointer is dropped.
        if (m_blinking)
            SetFace(m_blinking, kFace);
        m_blinking = nullptr;
    }
    // Single-position models only carry the pane: the bar shows while it is disabled.
    m_progress->setVisible(!enable && !GetCurrentModel()->bAutoSampler);
}

void CPaneView::StartBlink(QPushButton *button)
{
    if (isEnabled() || !button)
        return;
    m_blinking = button;
    // True makes the first tick, 800 ms from now, paint the bright colour; the next one paints the
    // normal face.
    m_phase = true;
    m_blinkTimer.start();
    const int mode = m_doc ? m_doc->nMode : 0;
    switch (mode) {
    case 1:
        m_progress->setRange(0, 600);
        SetBarColour(QColor(114, 51, 51));
        break;
    case 2:
        m_progress->setRange(0, 600);
        SetBarColour(QColor(246, 209, 79));
        break;
    // The range is in milliseconds and each blink tick adds 800. Twelve ticks reach 9600 of 10000
    // before the sampling timer fires; a thirteenth would be cut to the maximum in OnBlinkTimer.
    case 3:
        m_progress->setRange(0, kSamplingMs);
        m_step = kBlinkMs;
        SetBarColour(QColor(0, 0, 128));
        break;
    // Only the colour is set: the range and position come as messages from the cleaning sequence.
    case 4:
    case 6:
        SetBarColour(QColor(0, 0, 255));
        break;
    default:
        SetBarColour(QColor());
        break;
    }
    m_progress->setValue(0);
}

void CPaneView::OnSamplingTimer()
{
    SetAssistedSampling(false);
}

void CPaneView::OnBlinkTimer()
{
    if (!m_blinking) {
        m_blinkTimer.stop();
        return;
    }
    SetFace(m_blinking, m_phase ? kBlink : kFace);
    m_phase = !m_phase;
    if (m_doc && m_doc->nMode == 3)
        m_progress->setValue(std::min(m_progress->value() + m_step, m_progress->maximum()));
}

// The payload's type depends on the hint: a CPointF for the two live hints, an int for the veto,
// and it isn't read for the position state. Sender and null aren't checked.
void CPaneView::OnUpdate(IDocumentView *, int hint, void *payload)
{
    switch (hint) {
    case CHemraDoc::HINT_POSITION_STATE:
        EnableButtons(true);
        break;
    case CHemraDoc::HINT_LIVE_POINT:
        // The bar runs against x: x = 600 gives 0 and x = 150 gives 450. QProgressBar ignores a
        // value outside its range, so the bar then keeps its last position.
        m_progress->setValue(600 - int(static_cast<const CPointF *>(payload)->x));
        break;
    case CHemraDoc::HINT_LIVE_READING:
        // Here y counts down from 300, so y = 100 shows 200.
        m_progress->setValue(300 - int(static_cast<const CPointF *>(payload)->y));
        break;
    case CHemraDoc::HINT_BEFORE_AUTOCLEAN: {
        // The channel of the test in the first hole decides which path is cleaned; models without
        // a capillary unit get the ordinary cleaning.
        const bool capillaryTest = m_doc && GetCurrentModel()->bCapillary
                                   && SampleChannel(m_doc->holes[0].nCode) == kCapillaryChannel;
        if (capillaryTest)
            OnCleanCapillary();
        else
            OnClean();
        // The veto is given even when the cleaning did not start.
        *static_cast<int *>(payload) = 1;
        break;
    }
    default:
        break;
    }
}

void CPaneView::OnAutoCleanClicked()
{
    WriteAutoClean();
}

// Stores the box as 1 or 0, on each click and once more when the pane is destroyed.
void CPaneView::WriteAutoClean()
{
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileInt(AppSettings::kSettings, DocumentSettings::kAutoClean, m_autoClean->isChecked() ? 1 : 0);
}

void CPaneView::paintEvent(QPaintEvent *)
{
    // No background of its own: the parent's picture shows through. The logo sits centred
    // in the space right of the form's design width.
    if (m_logo.isNull())
        return;
    QPainter painter(this);
    // With a width of 900 and a logo 200 wide, the space is 440 and the logo starts at 460 + 120 =
    // 580.
    const int space = width() - kDesignWidth;
    const int x = kDesignWidth + (space - m_logo.width()) / 2;
    const int y = (height() - m_logo.height()) / 2;
    painter.drawImage(QPoint(x, y), m_logo);
}
