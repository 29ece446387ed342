#pragma once

#include "document/IDocumentView.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <functional>

class CHemraDoc;

// The tray picture: the analyser (picture 243) with its tray of 45, 60 or 90 positions,
// an icon on every position in use (coloured by kind and result), the icons of the
// positions being worked on blinking, and the cell's temperature. A left click selects a
// position; a right click selects it and opens the position menu.
class CFlatView : public QAbstractScrollArea, public IDocumentView
{
    Q_OBJECT

public:
    static constexpr int kBlinkOnMs = 800;
    static constexpr int kBlinkOffMs = 200;
    static constexpr int kTemperatureMs = 1000;

    explicit CFlatView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CFlatView() override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;

    // The instrument picture's size (the scroll sizes).
    QSize FullSize() const { return m_fullSize; }
    QSize sizeHint() const override { return FullSize(); }
    // The position under a viewport point, or -1.
    int HitTest(QPoint viewportPoint) const;
    // The position's icon box in viewport coordinates.
    QRect IconRect(int index) const;
    void SelectHole(int index);
    void SetBlink(bool on);
    bool IsBlinking() const { return m_blinkTimer.isActive(); }
    bool BlinkPhase() const { return m_phase; }
    float LastTemperature() const { return m_lastTemperature; }
    int TrayPicture() const { return m_trayId; }
    bool HasOverlay() const { return m_count == 90; }
    // Which icon a position shows now (0: none).
    int IconOf(int index) const;
    // Whether a view smaller than the picture shows it whole, scaled down, in place of
    // scrolling (the graphic test screen, where the chart needs the rest of the height).
    void SetFitToView(bool fit);
    // The scale the picture is drawn at (1: one to one).
    double Scale() const { return m_scale; }
    // Shows the position menu for a position with its bottom-left corner at the global
    // point and gives the chosen command (0: dismissed); tests replace it.
    std::function<unsigned(int position, QPoint globalPos)> MenuHook;

public slots:
    void OnInitialUpdate();
    void OnBlinkTimer();
    void OnTemperatureTimer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void UpdateScrollBars();
    QPoint Offset() const;
    // A rectangle of the unscaled picture's coordinates (offset applied) in the viewport's.
    QRect ToViewport(const QRect &rect) const;
    void InvalidateHole(int index);
    void DrawHole(QPainter &painter, int index);
    // Decodes the pictures at the first paint: the window comes up without waiting for them.
    void LoadPictures();

    QPointer<CHemraDoc> m_doc;
    int m_count = 0;
    int m_trayId = 0;
    QSize m_fullSize;
    QImage m_instrument;
    QImage m_icons[4];
    QImage m_overlay;
    bool m_phase = true;
    float m_lastTemperature = 0.0f;
    bool m_fit = false;
    double m_scale = 1.0;
    QTimer m_blinkTimer;
    QTimer m_temperatureTimer;
};
