#pragma once

#include "analyser/CCmd.h"
#include "model/CPointArray.h"
#include "pages/CmdWindowWait.h"

#include <QDialog>
#include <functional>

class CCaliBox;
class CHemraDoc;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// "毛细管标定": two plasma standards in two tray positions are sampled and measured in the
// capillary a set number of times; the least-squares line of reading against nominal
// viscosity gives the capillary map's two points. While it measures the dialog takes the
// command window's messages and waits in nested event loops; every control but the start
// button (then "停止") is disabled, and Escape or the close box ask it to stop after the
// current run. The map is written only by "保存并退出"; the document saves it afterwards.
class CCalibrateCapillaryDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 111;
    static constexpr int IDC_HOLE1 = 1264, IDC_HOLE2 = 1265, IDC_VALUE1 = 1266, IDC_VALUE2 = 1267;
    static constexpr int IDC_TIMES = 1268, IDC_CLEAN_EACH = 1085, IDC_SAVE = 1091;
    static constexpr int IDC_PROGRESS = 1116, IDC_LIST = 1020;
    static constexpr int IDC_START = 1, IDC_CLOSE = 2;
    // The level that may type the standards' nominal values (the map's nominals).
    static constexpr int kTypingLevel = 1000;
    // Capillary plasma.
    static constexpr quint32 kCapillaryCode = 0x10001;

    // cmd and cali are the document's, not owned; level is the current operator's.
    CCalibrateCapillaryDlg(CHemraDoc *doc, CCmd *cmd, CCaliBox *cali, int level, QWidget *parent = nullptr);
    // Writes the settings back once the dialog was shown.
    ~CCalibrateCapillaryDlg() override;

    int m_hole1 = 0;
    float m_value1 = 0;
    int m_hole2 = 0;
    float m_value2 = 0;
    int m_times = 3;
    // (nominal, reading) of every run, (-1, -1) for a failed one; after a usable run the
    // two fitted map points follow.
    CPointArray m_points;
    bool m_running = false;
    bool m_stop = false;
    int m_cleanEachTime = 1;

    QLineEdit *Edit(int id) const;
    QPushButton *Button(int id) const;
    QTreeWidget *List() const { return m_list; }
    QProgressBar *Progress() const { return m_progress; }

public slots:
    // "开始": measures both standards; while measuring, "停止" asks to stop.
    void OnStart();
    // "保存并退出": writes the map and ends with OK.
    void OnSave();
    // Escape and "取消并退出": stop while measuring, close otherwise.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    using WaitResult = CmdWindowWait::Result;

    void OnInitDialog();
    bool UpdateData(bool saveAndValidate);
    bool Intercept(unsigned message, quintptr wParam, qintptr lParam);
    WaitResult Wait(const std::function<bool()> &done);
    // Both standards; Done unless a sequence failed or the application is closing.
    WaitResult Measure();
    WaitResult MeasureOnce(int position, float nominal, int row, bool last);
    // One capillary run on a worker while the dialog's loop goes on; ok false when the
    // run failed.
    WaitResult RunTest(float *reading, bool *ok);
    void EnableControls(bool enable);
    // Appends and lists the fitted map points when the successful runs give a usable
    // map; false otherwise.
    bool FitMap();
    void AddRow(const QString &first, const QString &nominal, const QString &reading);
    void ResetHole(int position);

    CHemraDoc *m_doc;
    CCmd::Ref m_pCmd;   // kept while this lives: the shut-down may run in its event loops
    CCaliBox *m_pCali;
    int m_level;
    bool m_initialised = false;
    bool m_mapReady = false;

    // The measuring in progress: what arrived.
    CmdWindowWait m_wait;
    bool m_sampleAdded = false;
    bool m_cleaned = false;
    bool m_failed = false;

    QProgressBar *m_progress = nullptr;
    QTreeWidget *m_list = nullptr;
};
