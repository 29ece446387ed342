#pragma once

#include "analyser/BusOptions.h"
#include "analyser/CCmd.h"
#include "analyser/CCommandResult.h"
#include "analyser/LockRanks.h"
#include "platform/RankedMutex.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CDeviceCapillary;
class CDeviceDesc;
class CDeviceDriver;
class CDeviceMotor;
class CDevicePump;
class CDeviceTest;
class CMailbox;
class ICaliBlob;
class IStream;
struct CModelInfo;

// The bus connection: owns the serial transport and one command object per unit of the
// current model, finds the analyser on the serial ports, initialises its units, keeps
// their parameter blocks and runs the rotational and capillary tests. The model command
// sets derive from it and use its units and locks.
//
// Locks (recursive, ranked; see LockRanks.h): lockArm the motor unit (turntable, arm,
// needle); lockTest the test unit and cell; lockFill the cell fill pump; lockSyringe the
// needle pump; lockWash the washing fluidics and drain pump; lockCapillary the capillary
// unit. Sequences take the ones they need in the documented orders. With bDemo ("/Sim")
// nothing is sent and test runs give the built-in curve.
class CCmd485 : public CCmd
{
public:
    using DriverFactory = std::function<std::unique_ptr<CDeviceDriver>()>;

    // The units follow the current model row: test unit with the cone-plate cell, motor
    // unit with the autosampler, capillary unit with the capillary, pump unit always.
    // The factory makes the transport at each Connect (tests); by default the serial one.
    explicit CCmd485(const BusOptions &options, DriverFactory factory = {});
    // Closes the port first, so that a run waiting on it ends at once (with the silent
    // user exception), then takes every unit's lock, so that no run still uses a unit,
    // and deletes the units and the transport.
    ~CCmd485() override;
    CCmd485(const CCmd485 &) = delete;
    CCmd485 &operator=(const CCmd485 &) = delete;

    // Closes the port at once: every exchange and wait of every thread ends (a wait with
    // the silent user exception), and so does every later one. For the shut-down, which
    // then joins the threads that use this object before it deletes it.
    void Close() override;
    bool LineLost() const override { return m_lineLost; }
    // Brings a lost line back as RestoreLine does; false while it cannot.
    bool RecoverLine() override;
    // After a lost line: reopens the configured port and, once a unit of the model
    // answers, reads the units' blocks again and initialises them as at connection, under
    // InitInstrument's locks; then posts that the line is back. False (nothing raised)
    // while the port does not open or no unit answers; the initialisation raises as
    // InitInstrument does. True at once when the line is not lost.
    bool RestoreLine();

    // Edits the unit parameter blocks in the service sheet; backs them up first and
    // restores them on Cancel, saves them and offers to write them to the analyser on OK.
    void ServiceSettings() override;
    // Finds the analyser and loads the units' blocks. Raises CStringException when no
    // port answers or a unit is silent.
    void Connect(int unused = 0) override;
    // One measurement (rotational, or capillary for a capillary-channel code). Points go to
    // the array when given, else are posted to the command window; the sink gets each
    // point too. False: *error says why. Transport exceptions other than unit failures
    // pass through.
    bool RunTest(CPointArray *points, quint32 code, CSendTest *sink, QString *error) override;
    // The unit parameter file; an empty path means "Cmd485.setting" in the save folder.
    bool SaveSettings(const QString &path) override;
    bool LoadSettings(const QString &path) override;
    bool WriteParamsToInstrument() override;
    bool LoadParamsFromInstrument() override;
    // Runs or stops the cutting disc; false when a command failed (nothing is raised).
    bool SetCuttingDisc(bool run, int unused = 0) override;
    // 2: the calibration may be kept in the analyser.
    int GetStorageLevel() const override { return 2; }
    // "测试组件版本：…" lines of the present units.
    void ShowVersions(QStringList &lines) const override;
    // Every lock in the document's order: arm, test, wash, fill, syringe, capillary.
    void CollectLocks(std::vector<RankedMutex *> &locks) override;
    // The block that carries the calibration (test unit on cone-plate models, else motor
    // unit) to or from a stream; a null stream means the unit's own memory.
    virtual bool SaveParamsToStream(IStream *stream);
    virtual bool LoadParamsFromStream(IStream *stream);
    virtual void ParkArm();
    // Stops, configures, homes and resets the units under lockArm, lockTest, lockFill,
    // lockSyringe and lockWash. Raises CDeviceException.
    virtual void InitInstrument();
    virtual int GetMotorHomeMask() const { return 7; }
    virtual int GetPumpHomeMask() const { return 7; }
    // The sequences of the command sets; the bus connection alone runs none.
    void Mix(int) override {}
    void AddSample(int) override {}
    void CleanNeedle(int) override {}
    void Clean(int, bool, bool) override {}

    // Waits until no pump of the mask is busy (time-out 0: none; a time-out returns
    // silently); a cell overflow stops the pump and test units and raises
    // COverflowException. Takes no lock.
    void WaitPumpIdle(int busyMask, quint32 timeoutMs);
    // One look at the pumps for WaitPumpIdle: true when none of the mask is busy; raises
    // as it does.
    bool IsPumpIdle(int busyMask);
    void MoveNeedleZ(int z);
    // False when the needle found no liquid; other failures raise.
    bool SearchLiquidLevel(int further, int limit);

    // The calibration that travels in the test block, or in the motor block on models
    // without a cone-plate cell: loaded blocks hand it their calibration, saves take it.
    void SetCalibration(ICaliBlob *calibration);

    // Where points go when RunTest has no array: the command layer's hidden window.
    void SetCommandWindow(std::shared_ptr<CMailbox> window);

    CDeviceDriver *Driver() const { return m_driver; }
    CDeviceTest *TestUnit() const { return m_test.get(); }
    CDeviceMotor *MotorUnit() const { return m_motor.get(); }
    CDevicePump *PumpUnit() const { return m_pump.get(); }
    CDeviceCapillary *CapillaryUnit() const { return m_capillary.get(); }
    const CModelInfo &Model() const { return *m_model; }

    RankedMutex lockArm{LockRankArm, "lockArm"};
    RankedMutex lockWash{LockRankFluidics, "lockWash"};
    RankedMutex lockFill{LockRankFluidics, "lockFill"};
    RankedMutex lockSyringe{LockRankFluidics, "lockSyringe"};
    RankedMutex lockCapillary{LockRankCapillary, "lockCapillary"};

    bool bFirstPoolClean = true;   // the next pool cleaning runs twice its rounds
    bool bNeedleRinseDue = true;   // the first mixing rinses the needle first

protected:
    // The service sheet that the pages installed (ServiceDialogs), modal; true on OK.
    // Without the sheet nothing is edited (Cancel).
    virtual bool RunServiceSheet();
    // Sleeps on the platform clock in short steps; once the connection is being
    // destroyed it raises the silent user exception instead.
    void Pause(quint32 ms);
    bool HasConePlate() const;
    // A unit command sent up to ten times while it fails. Once the connection is being
    // destroyed a failure is the closed port's doing: the silent user exception is raised
    // instead, so that a sequence ends quietly.
    CCommandResult Repeat(const std::function<CCommandResult()> &command);
    // The same; a lasting failure raises CDeviceException.
    CCommandResult RepeatOrThrow(const std::function<CCommandResult()> &command);
    // Raises for a failed result (CDeviceException, or the silent one while closing).
    void Raise(const CCommandResult &result);

private:
    class CurveOutput;
    void SetDriver(std::unique_ptr<CDeviceDriver> driver);
    bool UnitOfModelAnswers();
    // Asks a unit for its version and loads its block; a silent unit ends the connection
    // unless the switches tolerate it.
    void ConnectUnit(CDeviceDesc *unit, bool tolerated, const char *silentText,
                     const char *readFailedText, const char *invalidText, QString &notes);
    void LoadUnitBlock(CDeviceDesc *unit, const char *readFailedText, const char *invalidText,
                       QString &notes);
    QList<CDeviceDesc *> BlockUnits() const;
    QString SettingsPath(const QString &path) const;
    bool RunRotational(CurveOutput &out, int kind, QString *error);
    bool RunCapillary(CurveOutput &out, QString *error);

    const BusOptions m_options;
    const DriverFactory m_factory;
    const CModelInfo *const m_model;
    std::atomic<bool> m_closing{false};
    // The line was lost and is not restored yet (reopened and initialised).
    std::atomic<bool> m_lineLost{false};
    std::shared_ptr<CMailbox> m_window;

    // The units hold the address of m_driver, so a reconnection reaches them all.
    CDeviceDriver *m_driver = nullptr;
    std::unique_ptr<CDeviceDriver> m_ownedDriver;
    std::unique_ptr<CDeviceTest> m_test;
    std::unique_ptr<CDeviceMotor> m_motor;
    std::unique_ptr<CDevicePump> m_pump;
    std::unique_ptr<CDeviceCapillary> m_capillary;
};
