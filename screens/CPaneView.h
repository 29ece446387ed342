#pragma once

#include "document/IDocumentView.h"
#include "document/IPaneView.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CHemraDoc;
class QCheckBox;
class QProgressBar;
class QPushButton;

// The operation pane of the single-position models (form 169): whole-blood and plasma
// tests, assisted sampling, cleaning and, with a capillary unit, the capillary plasma test
// and capillary cleaning, a progress bar (1116) and "测试完成后自动清洗" (1117). While an
// operation runs the pane is disabled and the running button blinks. The pane sets the
// document's pPane while it exists. Its background is left unpainted, so the live chart's
// picture behind it shows through.
class CPaneView : public QWidget, public IDocumentView, public IPaneView
{
    Q_OBJECT

public:
    static constexpr int IDD = 169;
    static constexpr int IDC_WHOLE_BLOOD = 1073;
    static constexpr int IDC_PLASMA = 1074;
    static constexpr int IDC_SAMPLING = 1075;
    static constexpr int IDC_CLEAN = 1076;
    static constexpr int IDC_CAPILLARY_PLASMA = 1077;
    static constexpr int IDC_CLEAN_CAPILLARY = 1078;
    static constexpr int IDC_PROGRESS = 1116;
    static constexpr int IDC_AUTO_CLEAN = 1117;
    static constexpr int kSamplingMs = 10000;   // timer 1
    static constexpr int kBlinkMs = 800;        // timer 2
    // The form's design size (306 x 84 dialog units).
    static constexpr int kDesignWidth = 460;
    static constexpr int kDesignHeight = 137;

    static inline const QColor kFace{2, 88, 137};
    static inline const QColor kBlink{4, 176, 255};

    explicit CPaneView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CPaneView() override;

    // IPaneView.
    void OnWholeBloodTest() override;
    void OnPlasmaTest() override;
    void OnCapillaryPlasmaTest() override;
    int SetAssistedSampling(bool on) override;
    int OnClean() override;
    int OnCleanCapillary() override;
    bool IsPaneEnabled() const override { return isEnabled(); }
    HWND ProgressBar() const override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;

    void EnableButtons(bool enable);
    void StartBlink(QPushButton *button);
    QPushButton *Button(int id) const;
    QPushButton *BlinkingButton() const { return m_blinking; }
    QProgressBar *Progress() const { return m_progress; }
    QCheckBox *AutoClean() const { return m_autoClean; }
    QColor FaceOf(const QPushButton *button) const;
    QColor ProgressColour() const { return m_barColour; }
    bool IsSamplingTimerActive() const { return m_samplingTimer.isActive(); }
    bool IsBlinkTimerActive() const { return m_blinkTimer.isActive(); }
    // The height the left view gives the pane (its full scroll height).
    int FullHeight() const { return kDesignHeight; }
    QSize sizeHint() const override { return QSize(kDesignWidth, kDesignHeight); }

public slots:
    void OnInitialUpdate();
    // Timer 1: assisted sampling ends.
    void OnSamplingTimer();
    // Timer 2: the blink phase turns; in mode 3 the bar advances a step.
    void OnBlinkTimer();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void SetFace(QPushButton *button, const QColor &face);
    void SetBarColour(const QColor &colour);
    void OnAutoCleanClicked();
    void WriteAutoClean();
    bool StartTest(quint32 code, int mode, QPushButton *button);

    QPointer<CHemraDoc> m_doc;
    QList<QPushButton *> m_buttons;
    QProgressBar *m_progress = nullptr;
    QCheckBox *m_autoClean = nullptr;
    QPushButton *m_blinking = nullptr;
    bool m_phase = true;
    int m_step = 0;
    QColor m_barColour;
    QImage m_logo;
    QTimer m_samplingTimer;
    QTimer m_blinkTimer;
};
