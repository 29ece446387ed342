#pragma once

#include "analyser/CCmd.h"
#include "analyser/CSendTest.h"
#include "model/CPointArray.h"
#include "widgets/CHemraChart.h"

#include <QList>
#include <QWidget>
#include <array>
#include <atomic>
#include <optional>
#include <vector>

class CCaliTesmar;
class CursorChart;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QTreeWidget;

// "系统检测": the repeatability of the cone-plate mechanism, five runs of one sample each
// reduced to a Casson-form fit, with the coefficient of variation at 3 and 200 1/s and the
// spread of the decay time from 240 to 3 1/s. The record list fills the fit list and the
// result text itself, so they and GetCV stay public.
class CRepeatPage : public QWidget, public CSendTest
{
    Q_OBJECT

public:
    static constexpr int IDD = 145;
    static constexpr int kRepetitions = 5;
    static constexpr float kNotFound = -1000.0f;

    static constexpr int kAutoTestLevel = 1000;

    // level: the operator's; from 1000 on the automatic test is offered.
    CRepeatPage(CCmd *cmd, CCaliTesmar *cali, QWidget *parent = nullptr, int level = 0);
    ~CRepeatPage() override;

    // s/m of the fits' values at x (a fraction); 0 with fewer than two pairs.
    float GetCV(float x) const;
    // f(x) = (c0 + c1/sqrt(x))^2 of a pair (c0, c1).
    static float Evaluate(const CPointF &pair, float x);
    // The time the curve (time, shear rate) falls through the level, on the line through
    // the last pair of points that straddles it; kNotFound when none does.
    static float CrossingTime(const CPointArray &raw, float level);
    // The sample standard deviation of the Δt that have both crossings; none below two.
    static std::optional<float> TimeSpread(const std::vector<float> &deltas);

    // Lists pairs (c0, c1) measured elsewhere (the record list's whole-blood models) as
    // the fit list, each row with f(3), f(200) and f(cursor).
    void SetFits(const QList<std::array<float, 2>> &pairs);
    // Shows the page alone in the modal "系统检测" sheet, which owns it from then on.
    static void RunSheet(CRepeatPage *page, QWidget *parent);

    // CSendTest, on the measuring worker.
    void AddPoint(float x, float y) override;
    void Clear(int) override {}

    QTreeWidget *List() const { return m_list; }
    QLabel *ResultLabel() const { return m_result; }
    QPushButton *StartButton() const { return m_start; }
    QPushButton *AutoButton() const { return m_auto; }
    QLineEdit *NumberEdit() const { return m_number; }
    CursorChart *ChartArea() const { return m_chartArea; }
    // The log of a mechanism number: "调试机芯数据/<number>.txt" in the program folder.
    static QString LogPath(const QString &number);
    // A number that can name a file: no separators, control characters or leading '.'.
    static bool IsFileName(const QString &number);

    CCmd::Ref m_pCmd;   // kept while this lives: the shut-down may run in its event loops
    CCaliTesmar *m_pCali;
    CPointArray m_raw;
    CPointArray m_decay;
    CPointArray m_fits;   // (c0, c1) per repetition or record
    std::array<CPointArray, kRepetitions> m_curves;
    std::vector<float> m_deltas;
    float m_fCursor = 10.0f;
    CHemraChart m_chart;
    bool m_autoRunning = false;
    std::atomic<bool> m_stop{false};

public slots:
    // Five repetitions; false when cancelled.
    bool OnStart();
    // "自动测试": passes of the check into the mechanism's log until pressed again.
    void OnAutoTest();

private:
    void ListFit(int row, float t240, float t3, float dt);
    void PaintChart(QPainter &painter);

    CursorChart *m_chartArea = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_result = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_auto = nullptr;
    QLineEdit *m_number = nullptr;
    int m_done = 0;   // repetitions of the last check that completed
};
