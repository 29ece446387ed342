/*
 * Runs the application against real shared libraries used as driver modules and plug-ins, and
 * checks what reaches the test records, the settings and the modules themselves. A test installs
 * modules, writes the settings that start-up reads and calls start(); results then enter through a
 * driver's exported function, and uploads leave through the plug-ins. Evidence comes from the
 * database, from prompts and from the log file that the modules write, which is cleared where just
 * the later calls count. Storing a result finishes before the sender gets control back, while
 * uploads wait for the event loop, so tests of uploads process events before they look at the log.
 */
#include "ModuleHostFixture.h"

#include "app/CExtDevProp.h"
#include "app/CNetDeviceProp.h"
#include "app/CSettingsSheet.h"
#include "model/CViscSet.h"
#include "platform/CMailbox.h"
#include "support/RenderingPath.h"

#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using SendResultFn = LRESULT(const DeviceResult *);
using SendValueFn = LRESULT(WPARAM, LPARAM);

// Adds access to the loaded drivers of the main frame and a way to send a result as the ESR driver
// would.
class DriverHost : public ModuleHostFixture
{
protected:
    // Gives the loaded drivers in the frame's own order, which the tests expect to follow the file
    // names: fakedriver_esr, then fakedriver_transfer, then fakedriver_value.
    QStringList descriptions()
    {
        QStringList names;
        for (const auto &device : frame().devices)
            names << device->Description();
        return names;
    }
    // Needs start() to have loaded fakedriver_esr: testExport finds just libraries that are
    // already loaded and returns null otherwise, and that null would be called here. Callers read
    // the record straight afterwards without running events, so the result must be stored by the
    // time this returns.
    LRESULT send(const DeviceResult &result)
    {
        return testExport<SendResultFn>(QStringLiteral("fakedriver_esr"), "FakeSendResult")(&result);
    }
};

// Each test begins with the same five modules in "NetDevices/", of which four are plug-ins. They
// are installed but not started, so a test can still write settings before start().
class PlugInHost : public ModuleHostFixture
{
protected:
    void SetUp() override
    {
        ModuleHostFixture::SetUp();
        installPlugIns({"fakeplugin_full", "fakeplugin_minimal", "fakeplugin_refuses", "fakeplugin_second",
                        "testmodule_complete"});
    }
    // Takes the plug-ins' descriptions, not their file names, and stores 1 under keys such as
    // "Check_全功能". It leaves other plug-ins' flags as they are. The flags are taken over at
    // start-up, so a call after start() does not change a plug-in that is already loaded.
    void enable(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            settings.WriteProfileInt(AppSettings::kNetDevice, AppSettings::kNetDeviceCheckPrefix + name, 1);
    }
    // Posts the notice that a record was saved and runs the event loop, so the automatic uploads
    // it causes are in the log on return. No record with that id has to exist for the tests that
    // use it.
    void postSaved(int id)
    {
        CMailbox::of(&frame())->post(WM_RECORD_SAVED, WPARAM(id), 0);
        QCoreApplication::processEvents();
    }
};

// The defaults describe a result without a maximum rate: with size 0 the host leaves the stored
// maximum alone, whatever maxRate and maxTime hold. The date may be null.
DeviceResult Result(int sample, const char *date, float esr, float hct, int size = 0, float maxRate = 0,
                    float maxTime = 0)
{
    return DeviceResult{sample, date, esr, hct, size, maxRate, maxTime, 0};
}

} // namespace

// ---- driver modules ----------------------------------------------------------------

TEST_F(DriverHost, LoadsDriversTellsThemTheMessageAndOpensTheStartedOnes)
{
    installDrivers({"fakedriver_esr", "fakedriver_noisopen", "fakedriver_transfer", "fakedriver_value",
                    "testmodule_incomplete"});
    // The start flag's key is "启动" followed by the driver's description. Just this driver has it
    // set, so the log must show exactly one OpenDevice although three drivers are loaded.
    settings.WriteProfileInt(AppSettings::kSettings, "启动测试血沉仪", 1);
    start();

    // Without IsOpen or SetCallbackMsg a library is no driver module: not listed.
    EXPECT_EQ(descriptions(), QStringList({"测试血沉仪", "传输仪", "测试聚集仪"}));
    // The message number depends on the driver: the one that sends whole results is told 0x509,
    // the one that sends plain values 0x50D.
    EXPECT_TRUE(calls().contains("测试血沉仪 SetCallbackMsg window 0x509"));
    EXPECT_TRUE(calls().contains("测试聚集仪 SetCallbackMsg window 0x50D"));
    EXPECT_EQ(callsOf("OpenDevice"), QStringList({"测试血沉仪 OpenDevice"}));
    EXPECT_TRUE(frame().devices[0]->IsOpen());

    // Shut-down closes the open module before freeing it.
    clearCalls();
    app.ExitInstance();
    EXPECT_TRUE(calls().contains("测试血沉仪 CloseDevice"));
}

TEST_F(DriverHost, ModulesOthersCanWriteAreSkipped)
{
    installDrivers({"fakedriver_esr", "fakedriver_value"});
    // install() gives the files strict permissions, so they are loosened afterwards. Here the file
    // itself is writable by its group and only that driver is left out.
    QFile::setPermissions(home() + "Devices/fakedriver_value.so",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    installPlugIns({"fakeplugin_full"});
    // Here the plug-in file stays strict and its folder is loosened. Whoever may write the folder
    // could replace the file, so nothing in it is loaded.
    QFile::setPermissions(home() + "NetDevices", QFile::permissions(home() + "NetDevices") | QFile::WriteGroup);
    start();
    EXPECT_EQ(descriptions(), QStringList({"测试血沉仪"}));
    EXPECT_TRUE(frame().netDevices.empty());
}

// Links cannot bring in code others may change: a module linked from a folder its group
// may write, and "NetDevices" a link into a folder everybody may write, are refused, and
// the operator is told of both in one message.
TEST_F(DriverHost, ModulesLinkedFromFoldersOthersMayWriteAreRefusedAndToldOnce)
{
    installDrivers({"fakedriver_esr"});
    const QString shared = TestEnv::root() + QStringLiteral("shared/");
    QDir().mkpath(shared + QStringLiteral("plugins"));
    const QString built = QStringLiteral(HEMRA_BINARY_DIR "/testmodules/");
    ASSERT_TRUE(QFile::copy(built + "fakedriver_value.so", shared + "value.so"));
    ASSERT_TRUE(QFile::copy(built + "fakeplugin_full.so", shared + "plugins/full.so"));
    // The files themselves are writable by their owner only, which leaves the folder above them as
    // the sole reason to refuse them.
    for (const QString &file : {shared + "value.so", shared + "plugins/full.so"})
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QFile::Permissions folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // "plugins" is strict as well; what makes it unacceptable is its parent, which is opened to
    // everybody in the next step. The check therefore has to look further up than the folder a
    // link points to.
    QFile::setPermissions(shared + "plugins", folder);
    QFile::setPermissions(shared, folder | QFile::WriteGroup | QFile::WriteOther);
    ASSERT_TRUE(QFile::link(shared + "value.so", home() + "Devices/value.so"));
    // QFile::link does not replace something that exists, so the real folder must go before the
    // link can take its name.
    QDir(home() + "NetDevices").removeRecursively();
    ASSERT_TRUE(QFile::link(shared + "plugins", home() + "NetDevices"));

    // Drops earlier prompts, so the single message counted below comes from the start.
    prompter().clear();
    start();
    EXPECT_EQ(descriptions(), QStringList({"测试血沉仪"}));
    EXPECT_TRUE(frame().netDevices.empty());
    ASSERT_EQ(prompter().messages().size(), 1) << prompter().messages().join(u'\n').toStdString();
    const QString message = prompter().messages().first();
    EXPECT_TRUE(message.contains(home() + "Devices/value.so")) << message.toStdString();
    EXPECT_TRUE(message.contains(home() + "NetDevices")) << message.toStdString();
}

TEST_F(DriverHost, ResultsGoIntoTheRecordOfTheSampleAndDay)
{
    installDrivers({"fakedriver_esr"});
    // The offset is added to the sample number a driver sends: sample 5 is stored as number 1005.
    settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kEsrDelta, 1000);
    start();
    ASSERT_EQ(frame().nEsrDelta, 1000);

    // Created when missing, with the rate rounded half up to two decimals.
    send(Result(5, "2026-03-14", 12.5f, 0.45f, DEVICE_RESULT_FILLED, 1.235f, 7.5f));
    auto rs = record(1005, day);
    ASSERT_NE(rs, nullptr);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉"), 12.5f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("压积"), 0.45f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉最大沉降率"), 1.24f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉最大沉降率时间"), 7.5f);
    const int id = rs->GetFieldInt("TestDataID");
    // Storing one result refreshes the document once, for the record that was written.
    EXPECT_EQ(doc.refreshed, QList<int>({id}));

    // hct 0 keeps the haematocrit; size 0 leaves the maximum alone.
    send(Result(5, "2026-03-14", 20.0f, 0.0f, 0, 9.0f, 9.0f));
    // The record is fetched again to see the stored values. The rate 9.0 that came with size 0
    // must not have replaced 1.24.
    rs = record(1005, day);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉"), 20.0f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("压积"), 0.45f);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉最大沉降率"), 1.24f);

    // The reverse case: an ESR of 0 keeps the stored 20.0, while the filled maximum is taken over,
    // with 1.234 rounded down to 1.23.
    send(Result(5, "2026-03-14", 0.0f, 0.0f, DEVICE_RESULT_FILLED, 1.234f, 3.0f));
    EXPECT_FLOAT_EQ(record(1005, day)->GetFieldFloat("血沉最大沉降率"), 1.23f);
    EXPECT_FLOAT_EQ(record(1005, day)->GetFieldFloat("血沉"), 20.0f);

    // A negative sample is ignored.
    const int before = recordCount();
    // With the offset, -1 would become 999, a usable number, so the sign has to be tested before
    // the offset is added.
    send(Result(-1, "2026-03-14", 3.0f, 0.3f));
    EXPECT_EQ(recordCount(), before);
}

// An offset that makes the number negative stores nothing: neither into the day's first
// record nor into a new one.
TEST_F(DriverHost, NegativeNumberAfterTheOffsetStoresNothing)
{
    installDrivers({"fakedriver_esr"});
    settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kEsrDelta, -10);
    start();
    // Passing true creates the record, so the day has a first record that a wrongly handled
    // negative number could overwrite.
    ASSERT_NE(app.GetTestRecord(1, day, true), nullptr);
    const int before = recordCount();
    const float esrBefore = record(1, day)->GetFieldFloat("血沉");
    // With the offset -10 these become -5 and -1, the second being the closest to the limit;
    // sample 10 below becomes 0 and is stored.
    for (int sample : {5, 9})
        send(Result(sample, "2026-03-14", 12.5f, 0.45f));
    EXPECT_EQ(recordCount(), before);
    auto first = record(1, day);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFieldFloat("血沉"), esrBefore);
    EXPECT_NE(first->GetFieldFloat("压积"), 0.45f);
    // The number 0 is still a number.
    send(Result(10, "2026-03-14", 12.5f, 0.45f));
    ASSERT_NE(record(0, day), nullptr);
    EXPECT_FLOAT_EQ(record(0, day)->GetFieldFloat("血沉"), 12.5f);
}

// A result that makes a new record uploads it as often as the same result stored into the
// record once it exists: the record is not uploaded while it is still empty.
TEST_F(DriverHost, NewRecordIsNotUploadedWhileEmpty)
{
    installDrivers({"fakedriver_esr"});
    installPlugIns({"fakeplugin_full"});
    // The flag is written before start() so that the plug-in is enabled when the first result
    // arrives.
    settings.WriteProfileInt(AppSettings::kNetDevice, AppSettings::kNetDeviceCheckPrefix + "全功能", 1);
    start();
    send(Result(5, "2026-03-14", 12.5f, 0.45f));
    // Uploads are carried out from the event loop; without this the log would still be empty.
    QCoreApplication::processEvents();
    const auto made = record(5, day);
    ASSERT_NE(made, nullptr);
    const QString upload = QString("全功能 Upload %1 0").arg(made->GetFieldInt("TestDataID"));
    const QStringList first = callsOf("Upload");
    // The second round is logged on its own, so the two lists can be compared as wholes.
    clearCalls();
    send(Result(5, "2026-03-14", 12.5f, 0.45f));
    QCoreApplication::processEvents();
    const QStringList again = callsOf("Upload");
    // Without this check two empty lists would count as equal and the test would prove nothing.
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.count(upload), again.size());
    // An additional upload at the moment the record is created would make the first list longer
    // than the second.
    EXPECT_EQ(first, again);
}

TEST_F(DriverHost, DateTextIsIsoOrTheShortLocaleDateElseToday)
{
    installDrivers({"fakedriver_esr"});
    start();
    // The text is built with the machine's own locale, so the case holds under any regional
    // setting. The byte array must outlive the table, which keeps a pointer into it.
    const QByteArray local = QLocale::system().toString(QDate(2025, 11, 2), QLocale::ShortFormat).toUtf8();
    const struct
    {
        const char *text;
        QDate date;
    } cases[] = {
        {"2026-03-14", QDate(2026, 3, 14)},
        {"2026-03-15 10:20:00", QDate(2026, 3, 15)},
        {local.constData(), QDate(2025, 11, 2)},
        {nullptr, QDate::currentDate()},
        {"not a date", QDate::currentDate()},
    };
    // Each case has its own sample number, 10 to 14. Two cases fall on today, and with a shared
    // number the second would find the record of the first.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        send(Result(10 + i, cases[i].text, 5.0f, 0.0f));
        auto rs = record(10 + i, cases[i].date);
        ASSERT_NE(rs, nullptr) << (cases[i].text ? cases[i].text : "null");
        EXPECT_FLOAT_EQ(rs->GetFieldFloat("血沉"), 5.0f);
    }
}

TEST_F(DriverHost, PlainValuesAreStoredAsHundredths)
{
    installDrivers({"fakedriver_value"});
    settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kEsrDelta, 100);
    start();
    auto *sendValue = testExport<SendValueFn>(QStringLiteral("fakedriver_value"), "FakeSendValue");
    // Sample 7 plus the offset 100 gives number 107, and 4567 hundredths give 45.67. A plain value
    // carries no date, so it is stored under today.
    sendValue(WPARAM(7), LPARAM(4567));
    auto rs = record(107, QDate::currentDate());
    ASSERT_NE(rs, nullptr);
    EXPECT_FLOAT_EQ(rs->GetFieldFloat("血小板聚集率"), 45.67f);

    const int before = recordCount();
    // WPARAM is unsigned; going through qint64 keeps all the sign bits, so the host can read -3
    // back. With the offset it would be 97, so again the sign must be tested first.
    sendValue(WPARAM(qint64(-3)), LPARAM(100));
    EXPECT_EQ(recordCount(), before);
}

TEST_F(DriverHost, PageStartsStopsAndConfiguresModules)
{
    installDrivers({"fakedriver_esr", "fakedriver_transfer"});
    start();
    // The page works on the frame's own drivers and offset, not on copies: OnOK below changes
    // frame().nEsrDelta.
    CExtDevProp page(frame().devices, app.Settings(), frame().nEsrDelta);
    QTreeWidget *list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), "名称");
    EXPECT_EQ(list->columnWidth(1), 180);
    QTreeWidgetItem *esr = list->topLevelItem(0);
    QTreeWidgetItem *transfer = list->topLevelItem(1);
    EXPECT_EQ(esr->text(1), "停止");

    // Builds the row's menu anew for each call, since its states depend on whether the driver is
    // open. The states come in menu order: start, stop, configure.
    auto enabled = [&](QTreeWidgetItem *row) {
        std::unique_ptr<QMenu> menu(page.MakeRowMenu(row));
        QList<bool> states;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                states << action->isEnabled();
        }
        return states;
    };
    EXPECT_EQ(enabled(esr), QList<bool>({true, false, true}));
    page.OnRowCommand(esr, CExtDevProp::ID_DEVICE_START);
    EXPECT_EQ(esr->text(1), "已启动");
    // The default -1 tells a flag that was never written from a stored 0. The flag is stored at
    // once, without waiting for OnOK.
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, "启动测试血沉仪", -1), 1);
    EXPECT_EQ(enabled(esr), QList<bool>({false, true, true}));
    page.OnRowCommand(esr, CExtDevProp::ID_DEVICE_STOP);
    EXPECT_EQ(esr->text(1), "停止");
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, "启动测试血沉仪", -1), 0);

    // A module that transfers inside OpenDevice stays stopped and is not started next time.
    page.OnRowCommand(transfer, CExtDevProp::ID_DEVICE_START);
    // The row shows the driver's real state after the attempt, and the flag stored is 0 although a
    // start was asked for.
    EXPECT_EQ(transfer->text(1), "停止");
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, "启动传输仪", -1), 0);

    clearCalls();
    page.OnRowCommand(transfer, CExtDevProp::ID_DEVICE_CONFIG);
    // A double click does the same as the configure command, and configuring works for a stopped
    // driver too.
    emit list->itemDoubleClicked(esr, 0);
    EXPECT_EQ(callsOf("DoConfig"), QStringList({"传输仪 DoConfig window", "测试血沉仪 DoConfig window"}));

    page.EsrDeltaEdit()->setText("-25");
    // OnOK puts the offset both into the running frame and into the settings, and a negative one
    // is allowed.
    page.OnOK();
    EXPECT_EQ(frame().nEsrDelta, -25);
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kEsrDelta, 0), -25);
}

TEST_F(DriverHost, ModuleCodeOutlivesItsUnloadForObjectsItLeftBehind)
{
    installDrivers({"fakedriver_qt"});
    settings.WriteProfileInt(AppSettings::kSettings, "启动Qt仪", 1);
    start();
    app.ExitInstance();
    // The driver made this object a descendant of the application object, so it survives
    // ExitInstance, which has already let go of the driver.
    QObject *left = QCoreApplication::instance()->findChild<QObject *>("fakeqt-left-behind");
    ASSERT_NE(left, nullptr);
    // If the library's code were no longer mapped, this virtual destructor call would jump into
    // freed memory and end the test program.
    delete left;   // runs the module's destructor
}

// ---- plug-ins ----------------------------------------------------------------------

TEST_F(PlugInHost, LoadsPlugInsWithTheDatabaseAndTheirCheckState)
{
    // Just one plug-in is checked, so the list below shows "+" for it and "-" for the others: an
    // unchecked plug-in is loaded all the same.
    enable({"最简"});
    start();
    QStringList names;
    for (const auto &plugIn : frame().netDevices)
        names << plugIn->Description() + (plugIn->bEnabled ? "+" : "-");
    // A driver module in the folder is no plug-in.
    EXPECT_EQ(names, QStringList({"全功能-", "最简+", "拒绝下载-", "第二下载-"}));
    EXPECT_TRUE(calls().contains("全功能 SetDBName " + app.strDatabase));
}

TEST_F(PlugInHost, AutomaticUploadOnlyToEnabledPlugInsThatAskForIt)
{
    enable({"全功能", "最简", "拒绝下载"});
    start();
    // The id 42 is handed through to the plug-in as it is; the 0 after it in the log marks an
    // automatic upload, where a manual batch logs 1.
    postSaved(42);
    // 最简 has no AutoUpdate, 第二下载 is not enabled.
    EXPECT_EQ(callsOf("Upload"), QStringList({"全功能 Upload 42 0"}));
    // An automatic upload is a single call, without the begin and end calls that surround a manual
    // batch.
    EXPECT_TRUE(callsOf("BeginUpload").isEmpty());
    EXPECT_TRUE(callsOf("EndUpload").isEmpty());
}

TEST_F(PlugInHost, StoredRecordIsUploadedAfterItsViscRowsAreStored)
{
    enable({"全功能"});
    start();
    // A test's storing: the record, then every Visc row, all before control returns.
    auto rs = app.GetTestRecord(3, day, true);
    ASSERT_NE(rs, nullptr);
    const int id = rs->GetFieldInt("TestDataID");
    rs->Edit();
    rs->SetFieldValue("血浆粘度", DaoValue(1.4f));
    rs->Update();
    CViscSet visc(app.pDataDb.get());
    visc.OpenForTest(id);
    int rows = 0;
    // Each stored row announces the record again, as storing the record itself did. No event runs
    // in this loop, so the plug-in cannot see a half-stored test.
    for (; !visc.IsEOF(); visc.MoveNext(), ++rows) {
        visc.Edit();
        visc.m_Visc = 5.0f + rows;
        visc.Update();
    }
    // Without rows the order of record and rows would not be tested at all.
    ASSERT_GT(rows, 0);
    EXPECT_TRUE(callsOf("Upload").isEmpty());

    QCoreApplication::processEvents();
    const QStringList uploads = callsOf("Upload");
    // A lower bound: at least one upload for the record and one for each row, all with this
    // record's id, as the next check shows.
    EXPECT_GE(uploads.size(), rows + 1);
    EXPECT_EQ(uploads.count(QString("全功能 Upload %1 0").arg(id)), uploads.size());
}

TEST_F(PlugInHost, ManualBatchStopsAPlugInAtItsFirstFailure)
{
    enable({"全功能", "最简", "拒绝下载", "第二下载"});
    // Makes the upload of record 2 fail. The fixture's SetUp removes the variable again before
    // another test of this kind.
    qputenv("HEMRA_FAKE_UPLOAD_FAILS", "2");
    start();
    clearCalls();
    EXPECT_EQ(frame().UploadRecords({1, 2, 3}), 3);
    // Record 3 is not offered to anybody, as each plug-in stops at record 2, but the failure does
    // not keep the next plug-in from its turn. A plug-in that began still gets EndUpload after a
    // failure; 拒绝下载 refuses in BeginUpload and gets neither Upload nor EndUpload.
    EXPECT_EQ(calls(), QStringList({"全功能 BeginUpload 1", "全功能 Upload 1 1", "全功能 Upload 2 1",
                                    "全功能 EndUpload", "最简 Upload 1 1", "最简 Upload 2 1",
                                    "拒绝下载 BeginUpload 1", "第二下载 Upload 1 1", "第二下载 Upload 2 1"}));
}

TEST_F(PlugInHost, DownloadUsesTheFirstPlugInThatAgrees)
{
    enable({"最简", "拒绝下载", "第二下载"});
    start();
    clearCalls();
    // The plug-ins are asked in list order. 拒绝下载 declines in BeginDownload, so it gets no
    // EndDownload and the search moves on to 第二下载.
    EXPECT_TRUE(frame().DownloadRecord(9, 1));
    // 最简 has no GetDirect: upload only, never asked.
    EXPECT_EQ(calls(), QStringList({"拒绝下载 BeginDownload 1", "第二下载 BeginDownload 1", "第二下载 Download 9 1",
                                    "第二下载 EndDownload"}));

    enable({"全功能"});
    // The stored flag was read at start-up, so the loaded plug-in has to be enabled directly.
    // Being first in the list, it now serves the download and the others are not asked.
    frame().netDevices[0]->bEnabled = true;
    clearCalls();
    EXPECT_TRUE(frame().DownloadRecord(10, 1));
    EXPECT_EQ(calls(), QStringList({"全功能 BeginDownload 1", "全功能 Download 10 1", "全功能 EndDownload"}));

    for (const auto &plugIn : frame().netDevices)
        plugIn->bEnabled = false;
    // With no enabled plug-in left, the download reports failure.
    EXPECT_FALSE(frame().DownloadRecord(11, 1));
}

TEST_F(PlugInHost, PageUncheckStopsAutomaticUploadsAtOnce)
{
    enable({"全功能", "第二下载"});
    start();
    clearCalls();
    // Plays the user while the settings dialog is up; its return value is the dialog's result.
    app.onDialog = [&](QDialog &dialog) {
        auto *page = dialog.findChild<CNetDeviceProp *>();
        if (!page)
            return int(QDialog::Rejected);
        QListWidget *list = page->List();
        EXPECT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
        page->OnProperties();   // nothing selected: nothing called
        // Row 1 is 最简, which is not enabled: its properties can be opened all the same.
        list->setCurrentRow(1);
        page->PropertiesButton()->click();
        list->item(0)->setCheckState(Qt::Unchecked);
        // Accepting the sheet is what stores the check marks, in the settings and in the loaded
        // plug-ins.
        static_cast<CSettingsSheet &>(dialog).accept();
        return dialog.result();
    };
    frame().RouteCommand(ID_NET_DEVICES);
    EXPECT_EQ(app.dialogs, QStringList({"设置"}));
    EXPECT_EQ(callsOf("DoConfig"), QStringList({"最简 DoConfig window"}));
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kNetDevice, "Check_全功能", -1), 0);
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kNetDevice, "Check_第二下载", -1), 1);

    // No restart lies between the uncheck and this saved record, so 全功能 must already be left out.
    postSaved(5);
    EXPECT_EQ(callsOf("Upload"), QStringList({"第二下载 Upload 5 0"}));
}

TEST_F(PlugInHost, CancelledPageWritesNothing)
{
    enable({"全功能"});
    start();
    app.onDialog = [&](QDialog &dialog) {
        // The mark is changed in the list and the dialog is then cancelled, so neither the loaded
        // plug-in nor its stored flag may change.
        dialog.findChild<CNetDeviceProp *>()->List()->item(0)->setCheckState(Qt::Unchecked);
        return int(QDialog::Rejected);
    };
    frame().RouteCommand(ID_NET_DEVICES);
    EXPECT_TRUE(frame().netDevices[0]->bEnabled);
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kNetDevice, "Check_全功能", -1), 1);
}

// ---- renderings --------------------------------------------------------------------

TEST_F(PlugInHost, RendersBothPagesWithFakeModules)
{
    installDrivers({"fakedriver_esr", "fakedriver_transfer", "fakedriver_value"});
    settings.WriteProfileInt(AppSettings::kSettings, "启动测试血沉仪", 1);
    enable({"全功能", "第二下载"});
    start();
    // Counts the pictures, so a page that is not found makes the test fail instead of being passed
    // over.
    int shown = 0;
    app.onDialog = [&](QDialog &dialog) {
        // A fixed size keeps the pictures independent of the dialog's own layout size.
        dialog.resize(440, 340);
        if (auto *page = dialog.findChild<CExtDevProp *>()) {
            page->List()->setCurrentItem(page->List()->topLevelItem(0));
            EXPECT_TRUE(dialog.grab().save(RenderingPath("driver-page.png")));
            ++shown;
        }
        if (auto *page = dialog.findChild<CNetDeviceProp *>()) {
            page->List()->setCurrentRow(1);
            EXPECT_TRUE(dialog.grab().save(RenderingPath("plugin-page.png")));
            ++shown;
        }
        return int(QDialog::Rejected);
    };
    // Each command opens the settings dialog with its own page. Both lookups run in both dialogs,
    // so a total of 2 also shows that the pages do not appear together.
    frame().RouteCommand(ID_EXT_DEVICES);
    frame().RouteCommand(ID_NET_DEVICES);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(app.dialogs, QStringList({"设置", "设置"}));
}
