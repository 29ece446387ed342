#pragma once

#include "analyser/CCommandResult.h"

#include <QString>
#include <QWidget>
#include <functional>

class CCmd485;
class CDataExchange;
class CDeviceDesc;
class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct CModelInfo;

// The common base of the service sheet's pages. A page works on the units of the bus
// connection; its controls are built, filled (data exchange to the controls) and
// initialised when it is first shown. Leaving the page or OK runs the exchange into the
// fields; a refused entry keeps the user on the page.
//
// Every button handler runs through RunHandler: each unit command is sent by Send (up to
// ten times while it fails, then a device error), a motion is awaited by WaitReady (the
// unit polled every 100 ms on the platform clock), and any error ends the handler with its
// own message box; the wait cursor, when shown, is restored on every way out. UI thread.
class C485PropertyPage : public QWidget
{
    Q_OBJECT

public:
    C485PropertyPage(int idd, const QString &caption, CCmd485 &bus);
    ~C485PropertyPage() override;

    int Idd() const { return m_idd; }
    QString Caption() const { return m_caption; }
    bool IsCreated() const { return m_created; }
    // Builds the controls and fills them from the fields; sends nothing.
    void EnsureBuilt();
    // The first time the page is shown: built, then initialised (where a page reads live
    // values from its unit); nothing afterwards.
    void EnsureCreated();
    // The page's data exchange: into the fields when saving (false when refused), else
    // into the controls.
    bool UpdateData(bool saveAndValidate = true);
    // The user leaves the page or presses OK.
    virtual bool OnKillActive();

    // A control by its id, or null.
    QWidget *GetDlgItem(int id) const;
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString &text);
    void SetDlgItemInt(int id, int value);
    // Shows or hides a control.
    void ShowDlgItem(int id, bool shown);

    // Runs a handler body; false when an error ended it (already shown).
    static bool RunHandler(const std::function<void()> &body, bool waitCursor = false);
    static CCommandResult Send(const std::function<CCommandResult()> &command);
    static void WaitReady(CDeviceDesc *unit);

    CCmd485 &Bus() const { return m_bus; }
    const CModelInfo &Model() const;

protected:
    virtual void BuildControls() = 0;
    virtual void OnInitDialog() {}
    virtual void DoDataExchange(CDataExchange &) {}
    // An own exchange of one integer edit (the standard message when it is no number).
    bool ReadInt(int id, int &value);

    // Control makers: each control is named after its id, so the exchange finds it.
    QLineEdit *MakeEdit(int id, QWidget *parent = nullptr, bool readOnly = false);
    QLabel *MakeLabel(const QString &text, int id = 0, QWidget *parent = nullptr);
    QPushButton *MakeButton(int id, const QString &text, const std::function<void()> &onClick,
                            QWidget *parent = nullptr);
    QCheckBox *MakeCheck(int id, const QString &text, QWidget *parent = nullptr);
    // A push-like check button.
    QPushButton *MakeToggle(int id, const QString &text, const std::function<void()> &onClick);
    // The version and serial-number line ("版本:" 1001, "SN:" 1002).
    QWidget *MakeIdentity();
    void ShowIdentity(CDeviceDesc *unit);
    // A speed group: one row per axis (label, optional check box, minimum, maximum,
    // step) under the headings "最小(Hz)", "最大(Hz)", "步长(x0.1Hz)".
    struct SpeedRow
    {
        QString label;
        int checkId;   // 0: a plain label
        int minId, maxId, stepId;
        int labelId = 0;
    };
    QGroupBox *MakeSpeedGroup(const QString &title, std::initializer_list<SpeedRow> rows);
    QGridLayout *Grid() const { return m_grid; }

private:
    const int m_idd;
    const QString m_caption;
    CCmd485 &m_bus;
    bool m_built = false;
    bool m_created = false;
    QGridLayout *m_grid = nullptr;
};
