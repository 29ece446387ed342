/*
 * Sends a test record as one text frame over a serial port, and keeps the port values and the list
 * of items to send. Startup loads the port values from the settings store and the items from a
 * file of their own; the two dialogs change and save them separately. For an upload, SendFrame
 * opens and sets up the port, has BuildFrame assemble the whole frame from the database, and
 * writes it in one call. An empty item list is filled with the tested items when a frame is built.
 */
#include "plugins/mervik/CMervikApp.h"

#include "brontil/base/CComm.h"
#include "platform/CArchive.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/Gbk.h"
#include "platform/SaveFileWhole.h"
#include "plugins/mervik/CConfigDlg.h"
#include "plugins/uploaddlg/CUploadDlg.h"

#include <QFile>
#include <cmath>
#include <cstdio>
#include <memory>

namespace Mervik {

namespace {

const QString kSection = QStringLiteral("Setting");
const QString kWholeBlood = QStringLiteral("全血粘度");
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

QByteArray Format2(double value)
{
    // snprintf returns the length the whole text needs even when it had to cut it, so the
    // comparison below tells whether it fitted. A float needs at most 43 characters; only much
    // larger doubles take the longer way.
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.2f", value);
    // A number too large for the buffer is written as C writes it, whole.
    return length < int(sizeof text) ? QByteArray(text, length) : QString::asprintf("%.2f", value).toLatin1();
}

// The "%.2f" of a user item's text that starts with a decimal number, else the text.
QString NumericText(const QString &text)
{
    float number = 0;
    const QByteArray bytes = text.toUtf8();
    // sscanf is content with a number at the start and ignores the rest: "4.5 mmol" becomes
    // "4.50", while a text that begins with a word is returned unchanged.
    if (std::sscanf(bytes.constData(), "%f", &number) == 1)
        return QString::fromLatin1(Format2(number));
    return text;
}

} // namespace

CItemSet::CItemSet(Database *db) : PlugIn::CItemSet(db) {}

void CItemSet::OpenTested()
{
    SetFilter(QStringLiteral("[Class] <> ? AND [Test] <> 0"), {QStringLiteral("系统")});
    SetSort(QStringLiteral("[Order]"));
    Open();
}

void CMervikApp::InitInstance()
{
    LoadPortSettings();
    // LoadItems opens this path, so it has to be set first.
    m_strItemsPath = BesideModule(QStringLiteral(".config"));
    m_strDBName = ParentDatabasePath();
    LoadItems();
}

// Entry names must match those in SavePortSettings letter for letter, or a saved value is not
// found and the default is used. The defaults mean COM1, 9600 baud, 8 data bits, no parity and 1
// stop bit.
void CMervikApp::LoadPortSettings()
{
    const CSettingsStore settings(ModuleName());
    m_nPort = settings.GetProfileInt(kSection, QStringLiteral("Com"), 0);
    m_nBaud = settings.GetProfileInt(kSection, QStringLiteral("BandRate"), 9600);
    m_nDataBits = settings.GetProfileInt(kSection, QStringLiteral("DataSize"), 8);
    m_nParity = settings.GetProfileInt(kSection, QStringLiteral("Parity"), 0);
    m_nStopBits = settings.GetProfileInt(kSection, QStringLiteral("StopBit"), 0);
}

void CMervikApp::SavePortSettings() const
{
    CSettingsStore settings(ModuleName());
    settings.WriteProfileInt(kSection, QStringLiteral("Com"), m_nPort);
    settings.WriteProfileInt(kSection, QStringLiteral("BandRate"), m_nBaud);
    settings.WriteProfileInt(kSection, QStringLiteral("DataSize"), m_nDataBits);
    settings.WriteProfileInt(kSection, QStringLiteral("Parity"), m_nParity);
    settings.WriteProfileInt(kSection, QStringLiteral("StopBit"), m_nStopBits);
}

void CMervikApp::LoadItems()
{
    // Cleared before the file is opened, so an absent file also gives an empty list, which
    // BuildFrame later fills with the tested items.
    m_strItems.clear();
    QFile file(m_strItemsPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    try {
        CArchive ar(file.readAll());
        m_strItems = ar.ReadStringArray();
    } catch (...) {
        m_strItems.clear();
    }
}

bool CMervikApp::SaveItems() const
{
    QByteArray bytes;
    {
        // The inner block ends the archive's life before bytes is saved, so its output is complete
        // by then.
        CArchive ar(&bytes);
        ar.WriteStringArray(m_strItems);
    }
    return SaveFileWhole(m_strItemsPath, bytes);
}

QStringList CMervikApp::ItemNames(Database *db) const
{
    QStringList names;
    CItemSet items(db);
    items.OpenTested();
    for (; !items.IsEOF(); items.MoveNext())
        names << items.m_Name;
    return names;
}

void CMervikApp::RunUploadDialog(QWidget *parent)
{
    QStringList available;
    // A database failure is reported, but the chooser still opens with nothing to add, so the
    // saved choice can be viewed and changed.
    try {
        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
        available = ItemNames(db.get());
    } catch (...) {
        PlugIn::ReportException(std::current_exception(), 1);
    }
    CUploadDlg dialog(available, m_strItems, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_strItems = dialog.Chosen();
    SaveItems();   // a failure to write is not reported, the list stays in memory
}

void CMervikApp::DoConfig(HWND parent)
{
    CConfigDlg dialog(*this, WidgetOf(parent));
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.Apply();
    SavePortSettings();
}

// Each item becomes its name, a colon, its content and CR LF. An item named A with the text 5
// alone gives STX, "A:5", CR LF, ETX.
QByteArray CMervikApp::BuildFrame(int testDataId)
{
    std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
    PlugIn::CHemraRecordset record(db.get());
    record.OpenStoredRecord(testDataId);
    PlugIn::CViscSet visc(db.get());
    visc.OpenForTest(testDataId);
    CItemSet items(db.get());
    items.OpenTested();

    // The filled list stays in m_strItems for later frames and for the chooser, but is not written
    // to the item file here.
    if (m_strItems.isEmpty())
        m_strItems = ItemNames(db.get());

    // Grows as needed: a long record is sent whole rather than cut at a fixed size.
    QByteArray frame(1, kStx);
    frame.reserve(4096);
    for (const QString &name : std::as_const(m_strItems)) {
        frame += Gbk::encode(name);
        frame += ':';
        if (name == kWholeBlood) {
            for (; !visc.IsEOF(); visc.MoveNext()) {
                frame += '(' + Format2(visc.m_ShearRate) + ',';
                // A Null viscosity keeps its shear rate and leaves the second place empty, as in
                // "(200.00,)", so it cannot be mistaken for a measured 0.
                if (!visc.GetFieldValue(QStringLiteral("Visc")).isNull())
                    frame += Format2(visc.m_Visc);
                frame += ')';
            }
            // The semicolon parts measured points from curve points and is written even when the
            // record has no coefficients and no curve follows.
            frame += ';';
            if (const auto coefficients = record.LoadWholeBloodCoefficients()) {
                const float c0 = (*coefficients)[0];
                const float c1 = (*coefficients)[1];
                for (const float rate : kCurveRates) {
                    // The square root of the viscosity is linear in 1/sqrt(rate), so the sum is
                    // squared to get the viscosity. With c0 = 1.5, c1 = 1 and rate 4 the root is
                    // 1.5 + 0.5 = 2, written as "(4.00,4.00)". The rates in kCurveRates are all
                    // above 0, so the division is defined.
                    const float root = c0 + c1 / std::sqrt(rate);
                    frame += '(' + Format2(rate) + ',' + Format2(root * root) + ')';
                }
            }
        } else {
            const DaoValue value = record.GetFieldValue(name);
            QString text = record.GetFieldText(name);
            // FindByName has to come before the tests of m_UserItem and m_Class, which read the
            // row it moved to. Only text values of user items outside the basic-information class
            // are reformatted; the others go out as the record gives them.
            if (value.isText() && items.FindByName(name) && items.m_UserItem
                && items.m_Class != QStringLiteral("基本信息"))
                text = NumericText(text);
            frame += Gbk::encode(text);
        }
        frame += "\r\n";
    }
    frame += kEtx;
    return frame;
}

int CMervikApp::SendFrame(int testDataId, int showMessages)
{
    CComm port;
    // The stored port counts from 0, the opened one from 1. Opening comes first, so an unavailable
    // port costs no database work.
    if (!port.Open(m_nPort + 1)) {
        if (showMessages)
            AfxMessageBox(QStringLiteral("打开串口%1失败!").arg(m_nPort + 1), MB_ICONERROR);
        return 0;
    }
    DCB dcb{};
    port.InitDCB(&dcb, quint32(m_nBaud), quint8(m_nDataBits), quint8(m_nParity), quint8(m_nStopBits));
    port.SetCommState(&dcb);   // a setting the line cannot take leaves it as it was

    const QByteArray frame = BuildFrame(testDataId);
    // showMessages decides only whether a box appears; the caller gets 0 for a failed write either
    // way.
    if (!port.Write(frame.constData(), quint32(frame.size()))) {
        if (showMessages)
            AfxMessageBox(QStringLiteral("传输失败!"), MB_ICONERROR);
        return 0;
    }
    return 1;
}

} // namespace Mervik
