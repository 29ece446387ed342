#pragma once

#include "app/CExtDevice.h"
#include "app/CNetDevice.h"
#include "app/CopyData.h"
#include "app/FrameCommands.h"
#include "platform/HemraWindow.h"
#include "platform/ICommandTarget.h"

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class CDockingViewBar;
class LockKeySource;
class CHemraApp;
class CHemraRecordset;
class CMessageEvent;
class CPeerLink;
class IFrameDocument;
class ModuleCrashMarker;
class QComboBox;
class QDateEdit;
class QLabel;
class QToolBar;
class QToolButton;

// The workstation's one main window: menu bar, tool bar with the report-style box, date
// bar, status bar with the liquid and temperature panes, the three docking panes, and
// the central view, replaced on command. It routes every command (active view, document,
// frame, application), runs the burn-in and status timers, receives the messages posted
// to its window handle, and links the instance with its owner and peers.
// Lives on the UI thread.
class CMainFrame : public QMainWindow, public ICommandTarget
{
    Q_OBJECT

public:
    static constexpr int kBurnInMs = 10000;
    static constexpr int kStatusMs = 1000;
    static constexpr int kCommandUpdateMs = 250;

    // document may be null: the frame then works without one.
    CMainFrame(CHemraApp &app, IFrameDocument *document);
    ~CMainFrame() override;

    // Builds the bars, panes and timers; false when a bar could not be made.
    bool Create();

    // A view of that class in the central area (the one there when it already is of
    // the class); null when the class is not registered. The view it replaces is deleted
    // later, since the caller may be running inside it.
    QWidget *CreateView(const QString &className, int id = ID_CENTRAL_VIEW);
    QWidget *ActiveView() const { return m_activeView; }
    // Refills every report-style box from the print templates and selects the current style.
    void FillReportStyleCombo();

    // Owner and peers.
    void SendToHost(quint32 code, const QByteArray &data = QByteArray());
    void BroadcastToPeers(quint32 code, const QByteArray &data = QByteArray());
    void NotifyHostStarted();
    void OnCopyData(const CopyData::Message &message);
    CPeerLink *PeerLink() const { return m_link.get(); }

    // Commands.
    bool RouteCommand(int id);
    CommandState RouteUpdate(int id);
    void UpdateCommandUI();
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;
    QAction *Action(int id) const { return m_commands.value(id); }

    // The timers' work.
    void OnBurnInTimer();
    void OnStatusTimer();

    IFrameDocument *Document() const { return m_document; }
    void SetDocument(IFrameDocument *document) { m_document = document; }
    QToolBar *ToolBar() const { return toolBar; }
    QToolBar *DateBar() const { return dateBar; }
    QComboBox *ReportStyleBox() const { return m_reportStyle; }
    QDateEdit *DatePicker();
    QToolButton *MaintainButton() const { return m_maintainButton; }
    // The tool bar's buttons as shown, in order (0: a separator), and as the model has
    // them by default. "自定义(&C)..." at the bar's end changes them; the settings keep it.
    QList<int> ToolBarLayout() const;
    QList<int> DefaultToolBarLayout() const;
    void LayOutToolBar(const QList<int> &ids);
    QAction *CustomizeAction() const { return m_customize; }
    void OnCustomizeToolBar();
    CDockingViewBar *Pane(int id) const;
    QLabel *Indicator(int id) const { return m_indicators.value(id); }
    // Where the caps-, num- and scroll-lock panes read the keys (null: they stay empty).
    // The frame starts with the desktop's source.
    void SetLockKeySource(std::unique_ptr<LockKeySource> source);
    bool IsBurnInTimerActive() const { return m_burnInTimer.isActive(); }

    // Module hosts (CMainFrameModules.cpp). Loads the driver modules of strExtDevicePath,
    // then the plug-ins of strNetDevicePath (creation's step 11), skipping a module that
    // ended an earlier run while being loaded; the operator is told once of that module
    // and of the modules and folders refused because others may change them.
    void LoadModules();
    void LoadExtDevices(ModuleCrashMarker &marker, QStringList &refused);
    void LoadNetDevices(ModuleCrashMarker &marker, QStringList &refused);
    // Closes and frees every driver module, then every plug-in. Runs first in the
    // destructor, while results sent during a close can still be stored.
    void UnloadModules();
    // The manual upload of the record list: each enabled upload-capable plug-in whose
    // BeginUpload(1) agrees gets Upload(id, 1) for the records in order until one fails,
    // then EndUpload. Returns how many plug-ins took part.
    int UploadRecords(const QList<int> &testDataIds);
    // Patient data into a record from the first enabled download-capable plug-in whose
    // BeginDownload(flag) agrees; true when it changed the record.
    bool DownloadRecord(int testDataId, int flag);
    // Stores a side instrument's values into the record of that sample number (the
    // offset added) and day; false, with a log line, when they could not be stored.
    bool StoreDeviceValues(qint64 sample, QDate date, const std::function<void(CHemraRecordset &)> &write,
                           const std::function<void(CHemraRecordset &)> &writeOptional = {});

    std::vector<std::unique_ptr<CExtDevice>> devices;
    std::vector<std::unique_ptr<CNetDevice>> netDevices;
    int nEsrDelta = 0;
    bool bBurnIn = false;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The full-screen width and the Shift key, as the pane switching reads them.
    virtual int FullScreenWidth() const;
    virtual bool IsShiftHeld() const;
    // Results of driver modules and stored records; the module hosts fill them.
    virtual LRESULT OnDeviceResult(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnDeviceValue(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnRecordSaved(WPARAM wParam, LPARAM lParam);

private:
    bool CreateMenus();
    bool CreateToolBar();
    bool CreateDateBar();
    bool CreateStatusBar();
    bool CreatePanes();
    QAction *Command(int id);
    void RemoveMenuCommand(int id);
    void OnPaneCommand(int id);
    void OnEntry();
    // The statistics and the list reports' dialogs (CMainFrameReports.cpp).
    bool OnReportCommand(int id);
    bool OnUpdateReportCommand(int id, CommandState &state);
    void OnSwitchLayout(bool grid);
    void OnBurnIn();
    void OnReportStyleChosen(const QString &style);
    void OnExtDevices();
    void OnNetDevices();
    void UpdateIndicators();
    void EmbedInOwner();

    CHemraApp &m_app;
    IFrameDocument *m_document;
    QToolBar *toolBar = nullptr;
    QToolBar *dateBar = nullptr;
    CDockingViewBar *paneTasks = nullptr;
    CDockingViewBar *paneSearch = nullptr;
    CDockingViewBar *paneQc = nullptr;
    QComboBox *m_reportStyle = nullptr;
    QDateEdit *m_datePicker = nullptr;
    QToolButton *m_maintainButton = nullptr;
    // Every button the model's tool bar can hold, by command id (the report-style box and
    // the maintenance drop-down as their widgets' actions).
    QHash<int, QAction *> m_toolItems;
    QAction *m_customize = nullptr;
    QAction *m_customizeItem = nullptr;
    QHash<int, QLabel *> m_indicators;
    QHash<int, QAction *> m_commands;
    QPointer<QWidget> m_activeView;
    QTimer m_burnInTimer;
    QTimer m_statusTimer;
    QTimer m_commandTimer;
    std::unique_ptr<CPeerLink> m_link;
    std::unique_ptr<LockKeySource> m_lockKeys;
};
