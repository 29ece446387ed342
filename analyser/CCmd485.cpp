/*
 * Finds the analyser on a serial port, loads its units' parameter blocks, initialises the units,
 * and repeats these steps after a lost line. Unit commands pass through Repeat, which tries them
 * several times; RepeatOrThrow and Raise turn a lasting failure into an exception. Close sets
 * m_closing, and from then on a failed command or a Pause ends its sequence with the silent
 * CUserException. Connect reads the blocks but moves nothing: initialising is a separate call to
 * InitInstrument. Sequences hold their unit's lock until the movement has ended, and the locks are
 * recursive, so such methods may call one another.
 */
#include "analyser/CCmd485.h"

#include "analyser/AnalyserFrame.h"
#include "analyser/AnalyserLog.h"
#include "analyser/CDeviceCapillary.h"
#include "analyser/CDeviceException.h"
#include "analyser/CDevicePump.h"
#include "analyser/CDeviceStream.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CMervik.h"
#include "analyser/COverflowException.h"
#include "analyser/CParamFile.h"
#include "analyser/CParamTransfer.h"
#include "analyser/CStringException.h"
#include "analyser/CUserException.h"
#include "analyser/ServiceDialogs.h"
#include "model/ModelTable.h"
#include "platform/Clock.h"
#include "platform/CMailbox.h"
#include "platform/CPrompter.h"
#include "platform/TraceStatus.h"

#include <QDir>
#include <QTemporaryFile>

namespace {

// A unit's block is read from its memory this often before it counts as unreadable.
constexpr int BlockLoadTries = 5;
// The code of a search that found no liquid, unit letter cleared.
constexpr int NoLiquidLevel = 0x8107;
// Longest single sleep, so that a closing connection is noticed soon.
constexpr quint32 PauseStepMs = 100;

// The file keeps the block of every present unit, the test unit's whatever the model.
CParamFile::Blocks fileBlocks(CDeviceTest *test, CDeviceMotor *motor, CDevicePump *pump)
{
    // The pointers refer to the units' own blocks, so loading a file through them changes the live
    // parameters. An absent unit leaves a null pointer in its place.
    CParamFile::Blocks blocks;
    blocks.test = test ? &test->TestParams() : nullptr;
    blocks.motor = motor ? &motor->MotorParams() : nullptr;
    blocks.pump = pump ? &pump->PumpParams() : nullptr;
    return blocks;
}

// A block refuses a calibration too large for its region: the operator sees it whatever
// the caller makes of the failed result.
void showTooLarge(const QStringList &messages)
{
    // The refusal is recognised by its text within the message. One box is enough, even when
    // several blocks refuse.
    const QString text = QString::fromUtf8(CParamBlock::TooLargeMessage);
    for (const QString &message : messages) {
        if (message.contains(text)) {
            AfxMessageBox(text, MB_OK | MB_ICONERROR);
            return;
        }
    }
}

} // namespace

// The model row is taken once, so the set of units stays the same for the object's life. The units
// receive the address of m_driver while it is still null; Connect fills it later.
CCmd485::CCmd485(const BusOptions &options, DriverFactory factory)
    : CCmd(options.bSim), m_options(options), m_factory(std::move(factory)),
      m_model(GetCurrentModel())
{
    // Live points of runs without an array go to the command layer's window.
    m_window = Mailbox();
    if (m_model->bConePlate)
        m_test = std::make_unique<CDeviceTest>(&m_driver);
    m_pump = std::make_unique<CDevicePump>(&m_driver);
    if (m_model->bAutoSampler) {
        m_motor = std::make_unique<CDeviceMotor>(&m_driver);
        // Exactly one block carries the calibration: the motor block does so only where there is
        // no test unit. HasConePlate looks at m_test, so the test unit must have been made before
        // this line.
        m_motor->MotorParams().setCarriesCalibration(!HasConePlate());
    }
    if (m_model->bCapillary)
        m_capillary = std::make_unique<CDeviceCapillary>(&m_driver);
    for (CDeviceDesc *unit : std::initializer_list<CDeviceDesc *>{m_test.get(), m_motor.get(),
                                                                  m_pump.get(), m_capillary.get()}) {
        if (unit)
            unit->SetSimulated(bDemo);
    }
}

void CCmd485::Close()
{
    // The flag is set before the port closes. A command that fails because of the closing then
    // finds it set, and Repeat raises the silent exception instead of returning an ordinary
    // failure.
    m_closing = true;
    if (m_driver)
        m_driver->Close();
}

CCmd485::~CCmd485()
{
    Close();
    // The guards let go at the end of this body, before the mutex members themselves are
    // destroyed.
    std::lock_guard arm(lockArm);
    std::lock_guard test(lockTest);
    std::lock_guard fill(lockFill);
    std::lock_guard syringe(lockSyringe);
    std::lock_guard wash(lockWash);
    // A capillary run holds this one while it uses its unit.
    std::lock_guard capillary(lockCapillary);
    // The units go before the transport, because they reach it through the address of m_driver.
    m_capillary.reset();
    m_test.reset();
    m_motor.reset();
    m_pump.reset();
    SetDriver(nullptr);
}

// The pointer is tested as well as the model, so true also means that m_test may be dereferenced.
bool CCmd485::HasConePlate() const { return m_test && m_model->bConePlate; }

void CCmd485::SetDriver(std::unique_ptr<CDeviceDriver> driver)
{
    // Cleared first, so that it does not point at the old transport while the next line deletes
    // it. It is set again last, when the line watch is in place.
    m_driver = nullptr;
    m_ownedDriver = std::move(driver);
    m_lineLost = false;
    if (m_ownedDriver) {
        // The message carries 0 for a lost line; RestoreLine posts the same message with 1 once
        // the line is back.
        m_ownedDriver->SetLineWatch([this] {
            m_lineLost = true;
            PostToWindow(WM_CMD_LINE_STATE, 0);
        });
    }
    m_driver = m_ownedDriver.get();
}

bool CCmd485::RecoverLine()
{
    try {
        // m_lineLost is cleared only after the initialisation, so when that raises, the flag stays
        // set and the next call goes through the restoring again.
        return RestoreLine();
    } catch (const CException &e) {
        qCInfo(lcAnalyser).noquote() << "the line is back, but initialising failed:" << e.ErrorMessage();
        return false;
    }
}

bool CCmd485::RestoreLine()
{
    // This first look takes no lock, so a call with a healthy line does not wait for a running
    // sequence. The second look, under the locks, covers a thread that waited here while another
    // one restored the line.
    if (!m_lineLost)
        return true;
    // InitInstrument's locks, in its order: one restoring at a time, and no sequence
    // meanwhile.
    std::lock_guard arm(lockArm);
    std::lock_guard test(lockTest);
    std::lock_guard fill(lockFill);
    std::lock_guard syringe(lockSyringe);
    std::lock_guard wash(lockWash);
    if (!m_lineLost)
        return true;
    // The port is reopened only while the driver itself reports the loss. After an attempt that
    // reopened it and failed later, it is open already and the units are asked straight away.
    if (m_closing || !m_driver || (m_driver->IsLineLost() && !m_driver->Reopen()))
        return false;
    // With a cone-plate cell the test unit itself must answer; otherwise one answer from the
    // motor, pump or capillary unit is enough. m_lineLost is still set here, so Repeat gives each
    // command a single try until the restoring is complete.
    const bool answers = HasConePlate() ? !Repeat([&] { return m_test->ReadVersion(nullptr, true); }).Failed()
                                        : UnitOfModelAnswers();
    if (!answers)
        return false;
    QString notes;
    for (CDeviceDesc *unit : std::initializer_list<CDeviceDesc *>{HasConePlate() ? m_test.get() : nullptr, m_motor.get(),
                                                                  m_pump.get(), m_capillary.get()}) {
        if (!unit)
            continue;
        // The test unit has just given its version above. For the others the result is not
        // checked: a motor or pump unit that stays silent fails in InitInstrument, which does not
        // address the capillary unit.
        if (unit != m_test.get())
            Repeat([&] { return unit->ReadVersion(nullptr, true); });
        LoadUnitBlock(unit, "读取组件参数失败.\n", "组件中参数无效.\n", notes);
    }
    // The notes go to the log only, whereas Connect shows them in a message box.
    if (!notes.isEmpty())
        qCInfo(lcAnalyser).noquote() << "restoring the line:" << notes.trimmed();
    // The locks held here are taken again inside, which works because they are recursive. The call
    // is virtual, so a derived command set runs its own initialisation.
    InitInstrument();
    m_lineLost = false;
    qCInfo(lcAnalyser) << "the line to the analyser is back";
    PostToWindow(WM_CMD_LINE_STATE, 1);
    return true;
}

void CCmd485::SetCalibration(ICaliBlob *calibration)
{
    if (m_test)
        m_test->TestParams().setCalibration(calibration);
    if (m_motor && m_motor->MotorParams().carriesCalibration())
        m_motor->MotorParams().setCalibration(calibration);
}

void CCmd485::SetCommandWindow(std::shared_ptr<CMailbox> window) { m_window = std::move(window); }

void CCmd485::Pause(quint32 ms)
{
    // The body runs at least once, so Pause(0) still looks for a closing connection. Pause(250)
    // sleeps 100, 100 and 50 ms; the test after the loop notices a closing during the last sleep.
    do {
        if (m_closing)
            throw CUserException();
        const quint32 step = qMin(ms, PauseStepMs);
        sleepMs(step);
        ms -= step;
    } while (ms > 0);
    if (m_closing)
        throw CUserException();
}

CCommandResult CCmd485::Repeat(const std::function<CCommandResult()> &command)
{
    CCommandResult result;
    for (int i = 0; i < CDeviceDesc::Tries; ++i) {
        result = command();
        // A lost line fails every try at once: no point in spinning through the rest.
        if (!result.Failed() || m_lineLost)
            break;
    }
    // A command that succeeded is returned as a success even while closing. Otherwise the caller
    // gets the result of the last try.
    if (result.Failed() && m_closing)
        throw CUserException();
    return result;
}

CCommandResult CCmd485::RepeatOrThrow(const std::function<CCommandResult()> &command)
{
    CCommandResult result = Repeat(command);
    Raise(result);
    return result;
}

void CCmd485::Raise(const CCommandResult &result)
{
    // Results of WaitReady arrive here without having passed Repeat, so the closing test is needed
    // here too. It comes first, as ThrowIfFailed would report the closed port as a unit failure.
    if (result.Failed() && m_closing)
        throw CUserException();
    ThrowIfFailed(result);
}

// --- connection ---------------------------------------------------------------------

void CCmd485::Connect(int)
{
    // The old transport is deleted before the new one is made, so a reconnection never holds two
    // at once.
    SetDriver(nullptr);
    SetDriver(m_factory ? m_factory() : std::make_unique<CMervik>());
    // A simulated analyser needs neither a port nor the settings file, so its blocks keep what
    // they held.
    if (bDemo)
        return;

    QStringList ports;
    if (m_options.bFixedPort)
        ports << m_options.strPort;
    else
        m_driver->EnumPorts(ports);

    // The file is loaded before any unit is asked, so values that a unit delivers later replace
    // those of the file. The result is not checked: a missing file does not stop the connection.
    LoadSettings(QString());

    QString notes;
    QString taken;
    for (const QString &port : std::as_const(ports)) {
        if (!m_driver->Open(port.toUtf8().constData())) {
            qCInfo(lcAnalyser).noquote() << "port" << port << "does not open";
            continue;
        }
        if (!HasConePlate()) {
            // No unit is asked in advance here; a port is still taken only when some unit
            // of the model answers on it, so a foreign device on an earlier port is passed.
            if (m_options.bOpenPortOnly || UnitOfModelAnswers()) {
                taken = port;
                break;
            }
            qCInfo(lcAnalyser).noquote() << "no unit answers on" << port;
            continue;
        }
        // With bOpenPortOnly the port is taken even when the test unit is silent. Its block is
        // still tried below, and a failed read then adds a note.
        const CCommandResult r = Repeat([&] { return m_test->ReadVersion(nullptr, true); });
        if (r.Failed() && !m_options.bOpenPortOnly) {
            qCInfo(lcAnalyser).noquote() << "the test unit does not answer on" << port;
            continue;
        }
        LoadUnitBlock(m_test.get(), "读取测试组件参数失败.\n", "测试组件中参数无效.\n", notes);
        taken = port;
        break;
    }
    // Still null when no port was accepted. The driver is removed before raising, so a failed
    // Connect leaves no transport behind.
    if (taken.isNull()) {
        SetDriver(nullptr);
        ThrowStringException(
            QStringLiteral("未搜索到设备! \n请查看机器电源是否打开, 机型选择是否正确."));
    }
    qCInfo(lcAnalyser).noquote() << "analyser connected on port" << taken;

    // bOpenTestOnly excuses the motor, pump and capillary units, but not the test unit, which had
    // to answer above unless bOpenPortOnly is set.
    const bool tolerated = m_options.bOpenPortOnly || m_options.bOpenTestOnly;
    if (m_motor)
        ConnectUnit(m_motor.get(), tolerated, "连接控制组件失败!", "读取控制组件参数失败.\n",
                    "控制组件中参数无效.\n", notes);
    // No null check is needed: the constructor makes the pump unit for every model.
    ConnectUnit(m_pump.get(), tolerated, "连接泵组件失败!", "读取泵组件参数失败.\n",
                "泵组件中参数无效.\n", notes);
    if (m_capillary)
        ConnectUnit(m_capillary.get(), tolerated, "连接毛细管组件失败!", "读取毛细管组件参数失败.\n",
                    "毛细管组件中参数无效.\n", notes);
    if (!notes.isEmpty())
        AfxMessageBox(notes, MB_OK);
}

bool CCmd485::UnitOfModelAnswers()
{
    // The first answer ends the search. The test unit is left out because callers ask it directly
    // on cone-plate models.
    for (CDeviceDesc *unit : std::initializer_list<CDeviceDesc *>{m_motor.get(), m_pump.get(),
                                                                  m_capillary.get()}) {
        if (unit && !Repeat([&] { return unit->ReadVersion(nullptr, false); }).Failed())
            return true;
    }
    return false;
}

void CCmd485::ConnectUnit(CDeviceDesc *unit, bool tolerated, const char *silentText,
                          const char *readFailedText, const char *invalidText, QString &notes)
{
    const CCommandResult r = Repeat([&] { return unit->ReadVersion(nullptr, true); });
    if (r.Failed() && !tolerated) {
        SetDriver(nullptr);
        ThrowStringException(QString::fromUtf8(silentText));
    }
    // A tolerated silent unit gets here too; its block is tried all the same and the outcome lands
    // in the notes.
    LoadUnitBlock(unit, readFailedText, invalidText, notes);
}

void CCmd485::LoadUnitBlock(CDeviceDesc *unit, const char *readFailedText, const char *invalidText,
                            QString &notes)
{
    using LoadResult = CParamBlock::LoadResult;
    // Starting from ReadFailed lets the loop begin. Only a failed read is tried again: a rejected
    // block did arrive, but its content was invalid.
    LoadResult result = LoadResult::ReadFailed;
    for (int i = 0; i < BlockLoadTries && result == LoadResult::ReadFailed; ++i) {
        // Each try has a stream of its own, so it does not go on from where the failed one
        // stopped.
        CDeviceStream memory(unit, 0);
        result = unit->LoadParams(memory);
    }
    if (result == LoadResult::ReadFailed)
        notes += QString::fromUtf8(readFailedText);
    else if (result == LoadResult::Rejected)
        notes += QString::fromUtf8(invalidText);
}

// --- initialisation and helpers -----------------------------------------------------

void CCmd485::InitInstrument()
{
    std::lock_guard arm(lockArm);
    std::lock_guard test(lockTest);
    std::lock_guard fill(lockFill);
    std::lock_guard syringe(lockSyringe);
    std::lock_guard wash(lockWash);

    if (HasConePlate()) {
        CDeviceTest *t = m_test.get();
        const CTestParams &p = t->TestParams();
        RepeatOrThrow([&] { return t->Stop(); });
        // The unit's motor needs the time to stop; a simulated analyser was sent nothing.
        if (!bDemo)
            Pause(100);
        // The result is not examined here; the wait near the end of the method is the one that
        // raises.
        t->WaitReady(100);
        RepeatOrThrow([&] {
            // The last argument is derived from the block: true when kp is exactly 0, false for
            // any other value.
            return t->SetTemperatureControl(p.kp, p.ki, p.kd, p.zeroOffset, p.kp == 0.0f);
        });
        RepeatOrThrow([&] { return t->SetTemperatureParam(p.setTemperature); });
        RepeatOrThrow([&] { return t->Reset(); });
    }
    if (CDeviceMotor *m = m_motor.get()) {
        const CMotorParams &p = m->MotorParams();
        // The mask is virtual, so a derived command set can choose which axes are homed.
        RepeatOrThrow([&] { return m->HomeAxes(GetMotorHomeMask()); });
        RepeatOrThrow([&] { return m->SetSensorSensitivity(short(p.sensorSensitivity)); });
        RepeatOrThrow([&] { return m->SetSpeeds(7, p.xSpeed, p.ySpeed, p.zSpeed); });
        RepeatOrThrow([&] { return m->Reset(); });
    }
    if (CDevicePump *p = m_pump.get()) {
        RepeatOrThrow([&] { return p->HomeAxes(GetPumpHomeMask()); });
        RepeatOrThrow([&] { return p->Reset(); });
    }
    // The units are waited for only after all of them have their commands, so their movements can
    // overlap. The first failure raises, and the remaining units are then not waited for.
    if (HasConePlate())
        Raise(m_test->WaitReady(100));
    if (m_motor)
        Raise(m_motor->WaitReady(100));
    if (m_pump)
        Raise(m_pump->WaitReady(100));
}

void CCmd485::WaitPumpIdle(int busyMask, quint32 timeoutMs)
{
    const quint64 started = tickMs();
    while (!IsPumpIdle(busyMask)) {
        // The pumps are looked at before the time is, so idle pumps end the wait whatever the
        // limit. With 500, a look that finds them busy 500 ms or more after the start ends it. The
        // caller cannot tell the two endings apart.
        if (timeoutMs != 0 && tickMs() - started >= timeoutMs)
            return;
        // Without a delay of its own, this is the point where a closing connection leaves the
        // loop.
        Pause(0);
    }
}

bool CCmd485::IsPumpIdle(int busyMask)
{
    if (HasConePlate()) {
        int word = 0;
        const CCommandResult r = Repeat([&] { return m_test->ReadOverflow(&word); });
        if (!r.Failed() && (word & 1)) {
            // The pump stops first, so that no more liquid is delivered. The results are not
            // checked, so a failed stop does not hold back the overflow exception, except while
            // closing, when Repeat raises the silent one.
            Repeat([&] { return m_pump->Stop(); });
            Repeat([&] { return m_test->Stop(); });
            throw COverflowException(QStringLiteral("机芯液面溢出!"));
        }
    }
    int busy = 0;
    RepeatOrThrow([&] { return m_pump->ReadPumpStatus(&busy); });
    // Pumps outside the mask do not count: a status of 5 is idle for mask 2, but busy for mask 4.
    return !(busy & busyMask);
}

void CCmd485::MoveNeedleZ(int z)
{
    // Held through the wait, so that no other arm movement starts before the needle stands still.
    // The motor unit is used unchecked here and in the next two methods: they need a model with
    // the autosampler.
    std::lock_guard arm(lockArm);
    RepeatOrThrow([&] { return m_motor->MoveTo(4, 0, 0, z); });
    Raise(m_motor->WaitReady(100));
}

bool CCmd485::SearchLiquidLevel(int further, int limit)
{
    std::lock_guard arm(lockArm);
    RepeatOrThrow([&] { return m_motor->SearchLevel(further, limit); });
    const CCommandResult r = m_motor->WaitReady(100);
    // Bits 16 to 23 hold the unit letter and are cleared before comparing: 0x00428107 becomes
    // 0x8107 and means no liquid. This must come before Raise, which would turn that ordinary
    // outcome into an exception.
    if ((quint32(r.nCode) & ~0x00FF0000u) == NoLiquidLevel)
        return false;
    Raise(r);
    return true;
}

void CCmd485::ParkArm()
{
    std::lock_guard arm(lockArm);
    const CMotorParams &p = m_motor->MotorParams();
    RepeatOrThrow([&] { return m_motor->MoveTo(6, p.washX, p.washY, p.washZ); });
    Raise(m_motor->WaitReady(100));
}

bool CCmd485::SetCuttingDisc(bool run, int)
{
    std::lock_guard test(lockTest);
    // Without a test unit there is no disc to drive, and that counts as success.
    if (!m_test)
        return true;
    try {
        // The command goes to the test unit, but its force is kept in the pump unit's block.
        RepeatOrThrow(
            [&] { return m_test->SetCuttingDisc(run, m_pump->PumpParams().cuttingDiscForce); });
    } catch (const CException &e) {
        qCInfo(lcAnalyser).noquote() << "cutting disc:" << e.ErrorMessage();
        return false;
    }
    return true;
}

void CCmd485::ShowVersions(QStringList &lines) const
{
    // The version belongs to the unit and the serial number to its block, so the number is only as
    // fresh as the last loaded block.
    const auto line = [&](const char *label, const CDeviceDesc *unit, const CParamBlock *block) {
        // The version comes from the wire: shown escaped, like every received byte.
        lines << QString::fromUtf8(label) + EscapeWireBytes(unit->GetVersion())
                     + QStringLiteral(" SN: ") + block->serialNumber();
    };
    if (m_test)
        line("测试组件版本：", m_test.get(), &m_test->TestParams());
    if (m_motor)
        line("控制组件版本：", m_motor.get(), &m_motor->MotorParams());
    if (m_pump)
        line("泵组件版本：", m_pump.get(), &m_pump->PumpParams());
}

void CCmd485::CollectLocks(std::vector<RankedMutex *> &locks)
{
    locks.insert(locks.end(), {&lockArm, &lockTest, &lockWash, &lockFill, &lockSyringe, &lockCapillary});
}

// --- parameter blocks ---------------------------------------------------------------

QList<CDeviceDesc *> CCmd485::BlockUnits() const
{
    // Absent units stay in the list as null. The capillary unit is not listed, so its block takes
    // no part in these transfers.
    return {HasConePlate() ? m_test.get() : nullptr, m_motor.get(), m_pump.get()};
}

QString CCmd485::SettingsPath(const QString &path) const
{
    return path.isEmpty() ? CParamFile::defaultPath(m_options.strSaveFolder) : path;
}

bool CCmd485::SaveSettings(const QString &path)
{
    QStringList messages;
    const bool saved = CParamFile::save(SettingsPath(path), fileBlocks(m_test.get(), m_motor.get(), m_pump.get()),
                                        &messages);
    showTooLarge(messages);
    return saved;
}

bool CCmd485::LoadSettings(const QString &path)
{
    return CParamFile::load(SettingsPath(path), fileBlocks(m_test.get(), m_motor.get(), m_pump.get()));
}

bool CCmd485::WriteParamsToInstrument()
{
    QStringList messages;
    const bool written = CParamTransfer::WriteParamsToInstrument(BlockUnits(), &messages);
    showTooLarge(messages);
    return written;
}

bool CCmd485::LoadParamsFromInstrument() { return CParamTransfer::LoadParamsFromInstrument(BlockUnits()); }

bool CCmd485::SaveParamsToStream(IStream *stream)
{
    // The cast gives both branches a common type. The carrier is null on a model with neither
    // unit, and the call then fails.
    CDeviceDesc *carrier = HasConePlate() ? static_cast<CDeviceDesc *>(m_test.get()) : m_motor.get();
    if (!carrier)
        return false;
    QString error;
    bool saved = false;
    if (stream) {
        saved = carrier->SaveParams(*stream, &error);
    } else {
        CDeviceStream memory(carrier, 0);
        saved = carrier->SaveParams(memory, &error);
    }
    showTooLarge({error});
    return saved;
}

bool CCmd485::LoadParamsFromStream(IStream *stream)
{
    CDeviceDesc *carrier = HasConePlate() ? static_cast<CDeviceDesc *>(m_test.get()) : m_motor.get();
    if (!carrier)
        return false;
    CDeviceStream memory(carrier, 0);
    // Only a failed read gives false; a block that was read but rejected still gives true. The
    // device stream goes unused when the caller passes a stream.
    return carrier->LoadParams(stream ? *stream : memory) != CParamBlock::LoadResult::ReadFailed;
}

// --- service settings ---------------------------------------------------------------

bool CCmd485::RunServiceSheet()
{
    return ServiceDialogs::RunSheet(*this);
}

void CCmd485::ServiceSettings()
{
    // The shut-down may run inside the sheet's event loop: the object stays until this
    // returns, and is not used once it has begun.
    const Ref self(this);
    // Opening creates the file under a unique name; it is closed again so that SaveSettings can
    // write to it by that name. The object deletes the file when the method returns.
    QTemporaryFile backup(QDir::tempPath() + QStringLiteral("/TMPXXXXXX"));
    const bool haveBackup = backup.open();
    backup.close();
    if (haveBackup)
        SaveSettings(backup.fileName());

    const bool accepted = RunServiceSheet();
    if (ShuttingDown())
        return;
    if (accepted) {
        // The settings file is written before the question, so the edits stay on disk even when
        // the operator declines to write them to the analyser.
        SaveSettings(QString());
        if (AfxMessageBox(QStringLiteral("将更改保存到仪器?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        while (!WriteParamsToInstrument()) {
            if (AfxMessageBox(QStringLiteral("保存参数失败!"), MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
                return;
        }
        TraceStatus("%s", "保存参数成功!");
    } else if (haveBackup) {
        // The sheet edits the live blocks, so Cancel has to load the old values back. Without a
        // backup file nothing is restored.
        LoadSettings(backup.fileName());
    }
}
