#pragma once

#include "analyser/CCmd.h"
#include "analyser/CSendTest.h"
#include "model/CPointArray.h"
#include "widgets/CHemraChart.h"

#include <QWidget>

class CCaliTesmar;
class CursorChart;
class CHemraDoc;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QTreeWidget;

// "锥板标定": measures calibration standards (oils of known viscosity) in the cone-plate
// cell into decay-rate curves of the calibration, lists and draws the standards, and lets
// an operator of level 1000 edit, delete and tune the correction parameters.
class CCaliPage : public QWidget, public CSendTest
{
    Q_OBJECT

public:
    static constexpr int IDD = 143;
    static constexpr int IDC_ADD = 1019, IDC_LIST = 1020, IDC_DELETE = 1021, IDC_MODIFY = 1022;
    static constexpr int IDC_READOUT = 1028, IDC_CLEAN = 1076;
    static constexpr int IDC_P1 = 1143, IDC_P0 = 1141, IDC_P2 = 1142;
    static constexpr int kEditLevel = 1000;
    static constexpr float kMaxNominal = 40.0f;

    CCaliPage(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent = nullptr);
    ~CCaliPage() override;

    // The sheet's OK: false (page stays) when an edit is not a number.
    bool OnApply();

    // CSendTest, on the measuring worker.
    void AddPoint(float x, float y) override;
    void Clear(int) override {}

    QTreeWidget *List() const { return m_list; }
    QLabel *Readout() const { return m_readout; }
    QLineEdit *Edit(int id) const;
    QPushButton *Button(int id) const;
    // Live decay points drawn, as (shear rate, decay rate), and the threads they came from.
    const std::vector<CPointF> &LivePoints() const { return m_live; }
    bool PaintedOffUiThread() const { return m_paintedOffUi; }
    CursorChart *ChartArea() const { return m_chartArea; }

    CCmd::Ref m_pCmd;   // kept while this lives: the shut-down may run in its event loops
    CCaliTesmar *m_pCali;
    CPointArray m_raw;
    float m_fCursor = 10.0f;
    float m_p0 = 0, m_p1 = 0, m_p2 = 0;
    CHemraChart m_chart;

public slots:
    void OnAdd();
    void OnDelete();
    void OnModify();
    void OnClean();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillList();
    void ShowPoint(float shearRate, float decay);
    void UpdateReadout();
    void PaintChart(QPainter &painter);
    void SetModified();
    int SelectedStandard() const;
    bool AskFloat(const QString &prompt, float &value);

    CHemraDoc *m_doc;
    int m_level;
    QTreeWidget *m_list = nullptr;
    QLabel *m_readout = nullptr;
    CursorChart *m_chartArea = nullptr;
    QLineEdit *m_edits[3] = {};   // p0, p1, p2
    QPushButton *m_add = nullptr, *m_delete = nullptr, *m_modify = nullptr, *m_clean = nullptr;
    std::vector<CPointF> m_live;
    bool m_paintedOffUi = false;
};
