#pragma once

#include "analyser/CCmd.h"
#include "analyser/CSendTest.h"
#include "model/CPointArray.h"
#include "model/CViscDataTesmar.h"
#include "widgets/CHemraChart.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class CCaliTesmar;
class CursorChart;
class CHemraDoc;
class CHemraRecordset;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class Database;

// "手动测试": measures one sample the operator put into the cone-plate cell or the
// capillary, outside the run queue, shows the fitted result and stores it into the
// TestData record of a sample number the operator types.
class CManuTestDlg : public QDialog, public CSendTest
{
    Q_OBJECT

public:
    static constexpr int IDD = 202;
    static constexpr int IDC_CHART = 1018, IDC_READOUT = 1028, IDC_LIST = 1020;
    static constexpr int IDC_BLOOD = 1013, IDC_PLASMA = 1014, IDC_CAPILLARY = 1263;
    static constexpr int IDC_START = 1, IDC_SERIAL = 1015, IDC_SAVE = 1091, IDC_CLEAN = 1076, IDC_CLOSE = 2;
    static constexpr quint32 kCapillaryFlag = 0x10000;

    // The TestData record of a sample number today, made when missing.
    using RecordOpener = std::function<std::unique_ptr<CHemraRecordset>(int serial)>;

    // cmd may be null (not connected); cali is the document's. db null: the main Data.mdb.
    CManuTestDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, RecordOpener opener,
                 QWidget *parent = nullptr, Database *db = nullptr);
    ~CManuTestDlg() override;

    // CSendTest, on the test worker: the point goes to the UI thread.
    void AddPoint(float x, float y) override;
    void Clear(int) override {}

    qint32 m_nResult = -1;
    CCmd::Ref m_pCmd;   // kept while this lives: the shut-down may run in its event loops
    CCaliTesmar *m_pCali;
    CPointArray m_raw;
    CPointArray m_rawStored;
    float m_fCursor = 10.0f;
    std::unique_ptr<CViscDataTesmar> m_pResult;
    std::vector<float> m_shearRates;
    CHemraChart m_chart;
    // The test codes of the runs made, in order (tests).
    std::vector<quint32> m_runCodes;

    QTreeWidget *List() const { return m_list; }
    QLabel *Readout() const { return m_readout; }
    QRadioButton *Radio(int kind) const { return kind ? m_plasma : m_blood; }
    QCheckBox *CapillaryCheck() const { return m_capillary; }
    QLineEdit *SerialEdit() const { return m_serial; }
    QPushButton *Button(int id) const;
    // The wait dialog of the run under way (null between runs); tests press its Cancel.
    class CWaitDlg *WaitDialog() const { return m_wait; }
    // Live points shown during the second run, as (shear rate, viscosity).
    const std::vector<CPointF> &LivePoints() const { return m_live; }
    CursorChart *ChartArea() const { return m_chartArea; }

public slots:
    void OnStart();
    void OnSave();
    void OnClean();

private:
    bool Measure(quint32 code, const QString &status);
    void ShowPoint(float x, float y);
    void UpdateReadout();
    void PaintChart(QPainter &painter);
    int Kind() const;
    bool CapillaryPlasma() const;

    CHemraDoc *m_doc;
    RecordOpener m_opener;
    QTreeWidget *m_list = nullptr;
    QLabel *m_readout = nullptr;
    QRadioButton *m_blood = nullptr;
    QRadioButton *m_plasma = nullptr;
    QCheckBox *m_capillary = nullptr;
    QLineEdit *m_serial = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_clean = nullptr;
    CursorChart *m_chartArea = nullptr;
    class CWaitDlg *m_wait = nullptr;
    std::vector<CPointF> m_live;
};
