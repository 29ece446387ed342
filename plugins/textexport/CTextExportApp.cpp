/*
 * Writes stored test records as lines of a GBK text file, and reads TAB-separated lines back into
 * today's rows of TestData. An export is a batch: BeginUpload opens the file, Upload appends the
 * lines of one record, and EndUpload closes it, with m_pExport telling whether a batch is open.
 * Import stands alone and opens its own file and database. Both directions work from settings that
 * InitInstance loads and the configuration sheet changes and saves: file names, ask flags, the
 * bindings that make the export lines, and the import's column list.
 */
#include "plugins/textexport/CTextExportApp.h"

#include "platform/CArchive.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/Gbk.h"
#include "platform/SaveFileWhole.h"
#include "plugins/PlugInRecords.h"
#include "plugins/textexport/CConfigPages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>

namespace TextExport {

namespace {

const QString kKeyColumn = QStringLiteral("序号");
const QString kSexColumn = QStringLiteral("性别");
constexpr quint8 kSettingsVersion = 1;

// Text written as the file's text mode does: GBK, every LF as CR LF.
QByteArray TextModeBytes(QString text)
{
    // The replacement is blind, so "A\nB" becomes A CR LF B, while text already holding CR LF
    // comes out as CR CR LF, as text mode writes it too.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return Gbk::encode(text);
}

// An empty path stays empty, so callers still recognise a cancelled dialog. "out" becomes
// "out.txt", while "out.dat" and "run.1" stay as they are because both have a suffix.
QString WithTxtExtension(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".txt");
}

} // namespace

QString ChooseSaveFile(QWidget *parent, const QString &current)
{
    return WithTxtExtension(CPrompter::instance().saveFileName(parent, QString(), current, kTextFilter));
}

QString ChooseOpenFile(QWidget *parent, const QString &current)
{
    return CPrompter::instance().openFileName(parent, QString(), current, kTextFilter);
}

// The classes are registered here, before InitInstance loads any settings, because the archives
// that read and write the bindings are given this registry.
CTextExportApp::CTextExportApp(Flavour flavour) : m_flavour(flavour)
{
    m_registry.add(RUNTIME_CLASS(CBindItem));
    m_registry.add(RUNTIME_CLASS(CBindItems));
    m_current.flavour = flavour;
    m_pBindItems = std::make_unique<CBindItems>();
}

CTextExportApp::~CTextExportApp() = default;

// The result of LoadSettings is not needed: without a readable file the defaults hold, which means
// asking for both file names and having no bindings, and BeginUpload then returns 0.
void CTextExportApp::InitInstance()
{
    m_strSettingsPath = BesideModule(QStringLiteral(".Config"));
    LoadSettings(m_strSettingsPath);
    m_strDBName = ParentDatabasePath();
}

void CTextExportApp::ExitInstance()
{
    m_pExport.reset();
    m_pBindItems.reset();
}

bool CTextExportApp::LoadSettings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ReadSettings(file.readAll());
}

// Fields are read in the order SettingsBytes writes them, so the two must change together.
// Everything goes into locals first, so an exception halfway through the stream leaves the members
// as they were.
bool CTextExportApp::ReadSettings(const QByteArray &bytes)
{
    try {
        CArchive ar(bytes, &m_registry);
        quint8 version = 0;
        qint32 askExport = 0;
        qint32 askImport = 0;
        QString exportFile;
        QString importFile;
        ar >> version >> askExport >> exportFile >> askImport >> importFile;
        std::unique_ptr<CBindItems> items = ar.ReadNewObject<CBindItems>();
        const QStringList fields = ar.ReadStringArray();
        m_bAskExport = askExport;
        m_strExportFile = exportFile;
        m_bAskImport = askImport;
        m_strImportFile = importFile;
        // A stored null object becomes an empty list, so code that uses the bindings after a load
        // finds a list there.
        m_pBindItems = items ? std::move(items) : std::make_unique<CBindItems>();
        m_strImportFields = fields;
        return true;
    } catch (const CArchiveException &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

QByteArray CTextExportApp::SettingsBytes() const
{
    QByteArray bytes;
    CArchive ar(&bytes, &m_registry);
    ar << kSettingsVersion << m_bAskExport << m_strExportFile << m_bAskImport << m_strImportFile;
    ar.WriteObject(m_pBindItems.get());
    ar.WriteStringArray(m_strImportFields);
    // The archive must hand over what it still buffers before bytes is returned.
    ar.Flush();
    return bytes;
}

bool CTextExportApp::SaveSettings(const QString &path) const
{
    return SaveFileWhole(path, SettingsBytes());
}

int CTextExportApp::BeginUpload(int showErrors)
{
    return PlugIn::Guarded(showErrors, 0, [&] {
        if (!m_pBindItems || m_pBindItems->m_items.empty())
            return 0;
        // The dialog appears when asking is on or no name is known yet. The chosen name is kept in
        // memory and is offered first the next time.
        if (m_bAskExport || m_strExportFile.isEmpty()) {
            const QString chosen = ChooseSaveFile(ActiveWindow(), m_strExportFile);
            if (chosen.isEmpty())
                return 0;
            m_strExportFile = chosen;
        }
        // An earlier batch is closed before the new file is opened, since both may name the same
        // file. If opening fails, m_pExport stays null and Upload keeps returning 0.
        m_pExport.reset();
        auto file = std::make_unique<QFile>(m_strExportFile);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw PlugIn::PlugInError(QStringLiteral("无法创建文件 %1: %2").arg(m_strExportFile, file->errorString()));
        m_pExport = std::move(file);
        return 1;
    });
}

int CTextExportApp::Upload(int testDataId, int showErrors)
{
    // Outside a batch there is nowhere to write.
    if (!m_pExport)
        return 0;
    return PlugIn::Guarded(showErrors, 0, [&] {
        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadOnly);
        PlugIn::CHemraRecordset record(db.get());
        record.OpenRecord(testDataId);
        if (record.IsEOF())
            return 1;   // nothing stored under the id: nothing to send
        PlugIn::CViscSet visc(db.get());
        visc.OpenForTest(testDataId);

        // m_current points at the local recordsets, so the pointers must be cleared however the
        // block is left, by return or by exception. The guard is declared after record and visc
        // and is therefore destroyed before them.
        struct Unpublish
        {
            Published &current;
            ~Unpublish() { current.record = nullptr, current.visc = nullptr; }
        } unpublish {m_current};
        m_current.record = &record;
        m_current.visc = &visc;
        // All bindings are refreshed before the first line is written, so an exception during the
        // refresh adds nothing of this record to the file.
        m_pBindItems->RefreshAll(m_current);
        for (const auto &item : m_pBindItems->m_items) {
            const QByteArray line = TextModeBytes(item->FormatLine(m_flavour));
            // The count is compared in encoded bytes, so a partial write is an error just as a
            // result of -1 is.
            if (m_pExport->write(line) != line.size())
                throw PlugIn::PlugInError(QStringLiteral("无法写入文件 %1: %2")
                                              .arg(m_pExport->fileName(), m_pExport->errorString()));
        }
        m_pExport->flush();
        return 1;
    });
}

int CTextExportApp::EndUpload()
{
    // Destroying the QFile closes it. Without an open batch this does nothing, and the result is
    // still 1.
    m_pExport.reset();
    return 1;
}

void CTextExportApp::DoConfig(HWND parent)
{
    RunConfigSheet(WidgetOf(parent), false);
}

void CTextExportApp::RunConfigSheet(QWidget *parent, bool withImportPage)
{
    CConfigSheet sheet(parent);
    CImportPage *importPage = nullptr;
    if (withImportPage) {
        importPage = new CImportPage(m_strDBName);
        importPage->m_bAsk = m_bAskImport;
        importPage->m_strFile = m_strImportFile;
        importPage->m_strFields = m_strImportFields;
        importPage->OnInitDialog();
        sheet.AddPage(importPage, importPage->windowTitle());
    }
    auto *exportPage = new CExportPage(m_flavour, m_strDBName);
    exportPage->m_bAsk = m_bAskExport;
    exportPage->m_strFile = m_strExportFile;
    // The page edits a clone, so cancelling the sheet leaves the bindings in use untouched.
    exportPage->m_pItems = m_pBindItems ? m_pBindItems->Clone() : std::make_unique<CBindItems>();
    exportPage->OnInitDialog();
    sheet.AddPage(exportPage, exportPage->windowTitle());
    if (sheet.exec() != QDialog::Accepted)
        return;
    if (importPage) {
        // OnApply comes before the page's members are read back, just as OnInitDialog followed
        // their setting.
        importPage->OnApply();
        m_bAskImport = importPage->m_bAsk;
        m_strImportFile = importPage->m_strFile;
        m_strImportFields = importPage->m_strFields;
    }
    exportPage->OnApply();
    m_bAskExport = exportPage->m_bAsk;
    m_strExportFile = exportPage->m_strFile;
    m_pBindItems = std::move(exportPage->m_pItems);
    // Unwritable: the new settings hold in memory until the module is unloaded.
    SaveSettings(m_strSettingsPath);
}

QStringList CTextExportApp::SplitImportLine(const QString &line)
{
    // "7\tA\t" splits into three parts and returns two. One empty part at most is dropped, so
    // "7\t\t" still returns "7" and an empty field.
    QStringList fields = line.split(u'\t');
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

// Matches lines to today's rows by 序号: a row that exists is overwritten, otherwise one is added.
// Lines are stored one at a time, so those before a bad number are already stored when the import
// stops.
int CTextExportApp::Import(const char *operatorName, int showMessages)
{
    return PlugIn::Guarded(showMessages, 0, [&] {
        if (m_bAskImport || m_strImportFile.isEmpty()) {
            const QString chosen = ChooseOpenFile(nullptr, m_strImportFile);
            if (chosen.isEmpty())
                return 0;
            m_strImportFile = chosen;
        }
        QHash<QString, int> positions;
        // A column name that occurs twice keeps its last position. That does no harm to repeated
        // skipped columns, as the key's position is the one looked up.
        for (int i = 0; i < m_strImportFields.size(); ++i)
            positions.insert(m_strImportFields[i], i);
        if (!positions.contains(kKeyColumn)) {
            if (showMessages)
                AfxMessageBox(QStringLiteral("导入列表中不包含\"序号\", 请先配置."), MB_ICONERROR);
            return 0;
        }
        const int keyPos = positions.value(kKeyColumn);

        QFile file(m_strImportFile);
        if (!file.open(QIODevice::ReadOnly))
            throw PlugIn::PlugInError(QStringLiteral("无法打开文件 %1: %2").arg(m_strImportFile, file.errorString()));

        // The clock is read once, so the filter and all new rows agree on the date even when the
        // import runs past midnight.
        const QDateTime now = m_now();
        const QDate today = now.date();
        const QTime timeOfDay = now.time();

        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadWrite);
        PlugIn::CHemraRecordset rows(db.get());
        // The filter is set before Open and limits the search to today, so the same 序号 on another
        // day is not overwritten.
        rows.SetFilter(QStringLiteral("[日期] = ?"), {DaoValue(today)});
        rows.Open(Recordset::dbOpenDynaset, QStringLiteral("SELECT * From TestData"));

        int added = 0;
        int replaced = 0;
        while (!file.atEnd()) {
            QByteArray bytes = file.readLine();
            // LF goes first, then the CR it uncovers; a last line without a line end passes
            // unchanged. Working on bytes is possible because neither value occurs inside a GBK
            // character.
            if (bytes.endsWith('\n'))
                bytes.chop(1);
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            if (bytes.isEmpty())
                continue;
            QStringList fields = SplitImportLine(Gbk::decode(bytes));
            // A line with another number of fields is passed over and not counted. The equal sizes
            // also allow the column loop below to use one index for both lists.
            if (fields.size() != m_strImportFields.size())
                continue;

            bool whole = false;
            // " 12 " gives 12, while "12a" or an empty field stops the import, and so does a
            // heading line with the right number of fields. The check precedes Edit and AddNew, so
            // no row is left half edited.
            const int key = fields[keyPos].trimmed().toInt(&whole);
            if (!whole)
                throw PlugIn::PlugInError(QStringLiteral("序号 \"%1\" 不是整数, 导入中止.").arg(fields[keyPos]));
            if (rows.FindFirst(QStringLiteral("[序号] = ?"), {key})) {
                rows.Edit();
                ++replaced;
            } else {
                rows.AddNew();
                // These values go in before the file's columns, so a file that has its own 日期 or
                // 时间 column overrides them. A replaced row keeps its old values unless the file
                // supplies new ones.
                rows.SetFieldValue(QStringLiteral("日期"), DaoValue(today));
                rows.SetFieldValue(QStringLiteral("时间"), DaoValue(timeOfDay));
                if (operatorName)
                    rows.SetFieldValue(QStringLiteral("检验医生"), DaoValue(QString::fromUtf8(operatorName)));
                ++added;
            }
            // The key column is stored here like the others, which is how a new row gets its 序号.
            for (int i = 0; i < fields.size(); ++i) {
                const QString &column = m_strImportFields[i];
                if (column == kSkippedColumn)
                    continue;
                QString field = fields[i];
                // Text containing 男 becomes True, and everything else, an empty field included,
                // becomes False.
                if (column == kSexColumn)
                    field = field.contains(QStringLiteral("男")) ? QStringLiteral("True") : QStringLiteral("False");
                rows.SetFieldValue(column, DaoValue(field));
            }
            rows.Update();
        }
        if (showMessages)
            AfxMessageBox(QStringLiteral("导入记录共 %1 条, 其中:\n新增: %2 条\n替换: %3 条\n")
                              .arg(added + replaced)
                              .arg(added)
                              .arg(replaced),
                          MB_OK);
        return 1;
    });
}

} // namespace TextExport
