/*
 * Writes each upload batch into an .xlsx workbook, with one header row and then rows for every
 * record. BeginUpload opens or creates the workbook and writes the header, Upload appends rows
 * through the shared row counter, and EndUpload saves and releases the workbook. The workbook
 * pointer marks an open batch: when it is null, Upload fails and EndUpload has nothing to do.
 * Basic information items form the leading columns, so header and rows both take them from the
 * same item query. The chosen items and the file or folder come from a settings file that is read
 * at start and rewritten after configuration.
 */
#include "plugins/kobrin/CKobrinApp.h"

#include "model/NormalRange.h"
#include "platform/CArchive.h"
#include "platform/CPrompter.h"
#include "platform/SaveFileWhole.h"
#include "plugins/kobrin/CConfigDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <vector>

namespace Kobrin {

namespace {

// A literal, not a QString object: the module's load reads the settings before the
// namespace-scope objects of this file may have been constructed.
constexpr char16_t kSignature[] = u"Kobrin.config";
// This name and the next are compared with the chosen items in Upload, where each takes its own
// path.
const QString kWholeBlood = QStringLiteral("全血粘度");
const QString kAnalysis = QStringLiteral("结果分析");
const QString kBasicInfo = QStringLiteral("基本信息");
const QString kSystem = QStringLiteral("系统");
// The titles after the basic information columns; Upload has to add its cells in this same order.
const QStringList kHeader = {QStringLiteral("测试项目"), QStringLiteral("结果"), QStringLiteral("单位"),
                             QStringLiteral("参考值"), QStringLiteral("标志")};

// Marks a result outside its normal range with an arrow; any comparison result other than 1 or -1
// leaves the cell blank.
QString Flag(const QString &range, const QString &value)
{
    switch (CompareWithRange(range, value, true)) {
    case 1: return QStringLiteral("↑");
    case -1: return QStringLiteral("↓");
    default: return QString();
    }
}

QString Format2(double value)
{
    return QString::asprintf("%.2f", value);
}

// The normal ranges for one shear rate, copied out of the database so that each viscosity row can
// search them without another query.
struct RateRange
{
    float rate;
    QString male;
    QString female;
};

} // namespace

CItemSet::CItemSet(Database *db) : PlugIn::CItemSet(db)
{
    SetFilter(QStringLiteral("[Class] <> ? AND [Test] <> 0"), {kSystem});
}

// Replaces the constructor's filter instead of narrowing it, so the set then holds only the basic
// information items.
void CItemSet::OpenBasicInfo()
{
    SetFilter(QStringLiteral("[Class] = ? AND [Test] <> 0"), {kBasicInfo});
    Open();
}

CKobrinApp::CKobrinApp() = default;
CKobrinApp::~CKobrinApp() = default;

void CKobrinApp::InitInstance()
{
    // The signature text doubles as the file name.
    m_strSettingsPath = SystemFolder() + QString::fromUtf16(kSignature);
    LoadSettings();
}

void CKobrinApp::LoadSettings()
{
    QFile file(m_strSettingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Field by field: what was read before a fault stays, the rest keeps its default.
    try {
        CArchive ar(file.readAll());
        // A file with another signature is ignored, and the defaults stay.
        if (ar.ReadString() != QStringView(kSignature))
            return;
        qint32 version = 0;
        qint32 mode = 0;
        ar >> version >> mode;
        m_nMode = mode;
        // The folder comes before the file name, as SaveSettings writes them; swapping one side
        // alone would exchange the two paths.
        m_strFolder = ar.ReadString();
        m_strFile = ar.ReadString();
        m_strItems = ar.ReadStringArray();
    } catch (...) {
    }
}

bool CKobrinApp::SaveSettings() const
{
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        ar << QString::fromUtf16(kSignature) << qint32(1) << qint32(m_nMode) << m_strFolder << m_strFile;
        ar.WriteStringArray(m_strItems);
    }
    return SaveFileWhole(m_strSettingsPath, bytes);
}

void CKobrinApp::ItemNames(QStringList &names) const
{
    std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
    CItemSet items(db.get());
    items.Open();
    for (; !items.IsEOF(); items.MoveNext())
        names << items.m_Name;
}

void CKobrinApp::DoConfig(HWND parent)
{
    CConfigDlg dialog(*this, WidgetOf(parent));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_nMode = dialog.m_nMode;
    m_strFile = dialog.m_strFile;
    m_strFolder = dialog.m_strFolder;
    m_strItems = dialog.m_strItems;
    SaveSettings();   // a settings file that cannot be written is not reported
}

// Returns 0 so that callers can show the message and fail in a single statement.
int CKobrinApp::WorkbookFailed(const QString &message)
{
    AfxMessageBox(message, MB_ICONERROR);
    return 0;
}

QString CKobrinApp::StartWorkbook(const QString &date)
{
    m_workbook = std::make_unique<Workbook>();
    Workbook &book = *m_workbook;
    // The backup sheet is named by the date, "(n)" added while the workbook has that name.
    const auto freeName = [&] {
        QString name = date;
        for (int n = 1; book.findSheet(name) >= 0; ++n)
            name = date + QStringLiteral("(%1)").arg(n);
        return name;
    };
    if (m_nMode == 0) {
        m_strWorkbookPath = m_strFile;
        if (QFileInfo::exists(m_strWorkbookPath)) {
            if (!book.openFile(m_strWorkbookPath))
                return book.errorString();
        } else if (!m_strWorkbookPath.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
            // A new workbook is an .xlsx file and named so; an old ".xls" name is refused.
            return QStringLiteral("工作簿文件 %1 的名称须以 .xlsx 结尾.").arg(QDir::toNativeSeparators(m_strWorkbookPath));
        } else if (!book.create() || !book.save(m_strWorkbookPath)) {
            // Saving the new workbook at once makes an unwritable path fail here, before any
            // record is processed.
            return book.errorString();
        }
        // The sheet is added in memory; the file receives it when EndUpload saves.
        return book.addSheet(freeName()) ? QString() : book.errorString();
    }
    // Without a folder the new workbooks go where the operator keeps documents.
    QString folder = m_strFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                           : m_strFolder;
    // Either separator is accepted at the end, so "D:/backup" and "D:/backup/" lead to the same
    // path.
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    m_strWorkbookPath = folder + date + QStringLiteral(".xlsx");
    // An existing file is not reused: a second batch on the same day goes to "2024-03-05(1).xlsx".
    for (int n = 1; QFileInfo::exists(m_strWorkbookPath); ++n)
        m_strWorkbookPath = folder + date + QStringLiteral("(%1).xlsx").arg(n);
    if (!book.create() || !book.save(m_strWorkbookPath) || !book.renameSheet(0, freeName()))
        return book.errorString();
    return QString();
}

// The row counter advances only after all cells are written; on failure the caller takes the
// reason from the workbook.
bool CKobrinApp::WriteRow(const QStringList &cells)
{
    for (int column = 0; column < cells.size(); ++column)
        if (!m_workbook->setCell(0, m_nRow, column + 1, cells[column]))
            return false;
    ++m_nRow;
    return true;
}

// On any failure the workbook is released, so later Upload calls of the batch return 0 instead of
// writing to a workbook without a header.
int CKobrinApp::BeginUpload(int)
{
    // Drops, without saving, a workbook left from a batch that was never ended.
    m_workbook.reset();
    // ISO dates: the locale's short date may hold '/', which no file or sheet name takes.
    const QString error = StartWorkbook(Today().toString(QStringLiteral("yyyy-MM-dd")));
    if (!error.isEmpty()) {
        m_workbook.reset();
        return WorkbookFailed(error);
    }
    try {
        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
        if (m_strItems.isEmpty()) {
            // Kept in memory only: a later confirmed configuration saves it.
            CItemSet items(db.get());
            // Basic information is left out of the default choice because it already fills the
            // leading columns of each row.
            items.SetFilter(QStringLiteral("[Class] <> ? AND [Class] <> ? AND [Test] <> 0"), {kSystem, kBasicInfo});
            items.Open();
            for (; !items.IsEOF(); items.MoveNext())
                m_strItems << items.m_Name;
        }
        QStringList header;
        CItemSet basic(db.get());
        basic.OpenBasicInfo();
        for (; !basic.IsEOF(); basic.MoveNext())
            header << basic.m_Name;
        m_nRow = 1;
        if (!WriteRow(header + kHeader)) {
            // The message is copied first, since the workbook that supplies it is destroyed on the
            // next line.
            const QString message = m_workbook->errorString();
            m_workbook.reset();
            return WorkbookFailed(message);
        }
    } catch (...) {
        m_workbook.reset();
        PlugIn::ReportException(std::current_exception(), 1);
        return 0;
    }
    return 1;
}

// Writes one row per chosen item, in the order of m_strItems; whole blood viscosity instead takes
// one row for each measured shear rate.
int CKobrinApp::Upload(int testDataId, int)
{
    if (!m_workbook)
        return 0;
    std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
    PlugIn::CHemraRecordset record(db.get());
    record.OpenStoredRecord(testDataId);
    PlugIn::CViscSet visc(db.get());
    visc.OpenForTest(testDataId);
    CItemSet basic(db.get());
    basic.OpenBasicInfo();
    CItemSet items(db.get());
    items.Open();
    std::vector<RateRange> rates;
    {
        CShearRateSet rateSet(db.get());
        rateSet.Open();
        for (; !rateSet.IsEOF(); rateSet.MoveNext())
            rates.push_back({rateSet.m_ShearRate, rateSet.m_MaleNormal, rateSet.m_FemaleNormal});
    }
    const bool male = record.GetFieldInt(QStringLiteral("性别")) != 0;
    // Collected once and repeated at the start of every row. With two basic items, a complete row
    // has 2 + 5 = 7 cells.
    QStringList basicValues;
    for (; !basic.IsEOF(); basic.MoveNext())
        basicValues << record.GetFieldText(basic.m_Name);

    for (const QString &name : std::as_const(m_strItems)) {
        // A successful search also moves the set to that item, so unit and ranges are read from it
        // only when found is true.
        const bool found = items.FindByName(name);
        if (name == kWholeBlood) {
            // Requery starts the viscosity rows again from the first one.
            for (visc.Requery(); !visc.IsEOF(); visc.MoveNext()) {
                QStringList cells = basicValues;
                cells << kWholeBlood + QStringLiteral("(%1)").arg(Format2(visc.m_ShearRate));
                // A null viscosity becomes an empty cell; formatting m_Visc alone could not tell
                // it from a number.
                const QString value = visc.GetFieldValue(QStringLiteral("Visc")).isNull() ? QString() : Format2(visc.m_Visc);
                cells << value << (found ? items.m_Unit : QString());
                // Rates are compared as the floats they were stored from.
                for (const RateRange &rate : rates) {
                    // The first matching rate supplies range and flag. A rate with no match leaves
                    // the row shorter, without those two cells.
                    if (rate.rate == visc.m_ShearRate) {
                        const QString range = male ? rate.male : rate.female;
                        cells << range << Flag(range, value);
                        break;
                    }
                }
                if (!WriteRow(cells))
                    return WorkbookFailed(m_workbook->errorString());
            }
            continue;
        }
        QStringList cells = basicValues;
        cells << name;
        if (name == kAnalysis) {
            // The analysis text takes the result column and has no unit, range or flag.
            cells << record.BuildAnalysisText();
        } else {
            const QString value = record.GetFieldText(name);
            cells << value;
            // A chosen name that is no longer among the items still gets its row, with name and
            // value only.
            if (found) {
                const QString range = male ? items.m_MaleNormal : items.m_FemaleNormal;
                cells << items.m_Unit << range << Flag(range, value);
            }
        }
        if (!WriteRow(cells))
            return WorkbookFailed(m_workbook->errorString());
    }
    return 1;
}

// Without a workbook there is nothing to save, and the call succeeds; a failed start was already
// reported by BeginUpload.
int CKobrinApp::EndUpload()
{
    if (!m_workbook)
        return 1;
    const bool saved = m_workbook->save(m_strWorkbookPath);
    // Read before the reset, which destroys the workbook. The batch ends here even if saving
    // failed.
    const QString error = m_workbook->errorString();
    m_workbook.reset();
    if (!saved)
        return WorkbookFailed(error);
    return 1;
}

} // namespace Kobrin
