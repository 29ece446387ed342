/*
 * Reads the structure of an .xlsx package, keeps pending changes in m_sheets and turns them into
 * replacement parts when the package is built. Opening follows the root relationships to the
 * workbook part, checks its content type, then joins its sheet list with its relationships. New
 * sheets go to the front of m_sheets, so the opened ones keep their document order behind them;
 * the splicing code counts on that split, marked by m_original. Nothing is written into the
 * package until build() gathers the changed parts for one rewrite. Open or create a workbook
 * before any other change.
 */
#include "plugins/kobrin/Workbook.h"

#include "platform/SaveFileWhole.h"
#include "plugins/kobrin/XmlPart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelations = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRelations = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kContentTypes = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
// Built from kRelations, so it must stay below it: globals of one source file are initialised in
// the order they are defined.
const QString kOfficeDocument = kRelations + QStringLiteral("/officeDocument");
const QString kWorksheetType = kRelations + QStringLiteral("/worksheet");
const QString kWorksheetContent =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
// Workbooks, templates and macro workbooks: the parts this writer touches are alike.
const QStringList kWorkbookContents = {
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"),
    QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml"),
    QStringLiteral("application/vnd.ms-excel.template.macroEnabled.main+xml"),
};
const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// Compared with QString::size(), so it counts UTF-16 units before CellText() escapes anything; a
// character outside the basic plane counts as two.
constexpr int kMaxCellText = 32767;
constexpr int kMaxSheetName = 31;

// A relationship's target as a package entry name; empty when it leaves the package.
QString ResolveTarget(const QString &folder, const QString &target)
{
    // A colon means a URI with a scheme, which names nothing inside the package.
    if (target.isEmpty() || target.contains(u':'))
        return QString();
    // A leading slash makes the target relative to the package root, otherwise it is relative to
    // the folder, which must be empty or end in a slash. Folder "xl/" with "worksheets/sheet1.xml"
    // gives "/xl/worksheets/sheet1.xml", and the slash is cut off below because entry names have
    // none.
    const QString path = QDir::cleanPath(target.startsWith(u'/') ? target : u'/' + folder + target);
    // A cleaned path that still begins with "/.." points above the package root.
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("/..")))
        return QString();
    return path.mid(1);
}

// Keeps the trailing slash, so a file name can be appended directly: "xl/workbook.xml" gives
// "xl/". Without a slash lastIndexOf() returns -1, the length becomes 0 and the folder is empty.
QString FolderOf(const QString &part)
{
    return part.left(part.lastIndexOf(u'/') + 1);
}

// Keeps the colon, so the result can be put straight before a local name: "x:sheets" gives "x:",
// and "sheets" gives an empty string.
QString PrefixOf(const QString &qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    return colon < 0 ? QString() : qualifiedName.left(colon + 1);
}

// The two spellings of true in XML schema booleans; a missing attribute arrives as an empty string
// and counts as false.
bool IsTrue(const QString &value)
{
    return value == u'1' || value == QStringLiteral("true");
}

// Base 26 without a zero digit, hence the minus one in both steps. Column 28 gives B from 27 % 26
// = 1, then 27 / 26 = 1 gives A, so "AB"; column 26 gives "Z" and stops. Zero or less gives an
// empty name.
QString ColumnName(int column)
{
    QString name;
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

// The characters XML 1.0 allows. Surrogates, 0xFFFE, 0xFFFF and most control characters fall
// outside, and one of them would make the whole part unreadable.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsHex(QChar c)
{
    return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A cell text as the spreadsheet's string type holds it: characters XML cannot carry
// written as _xHHHH_, and an underscore that would read as such an escape escaped itself.
QString CellText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype n = 1;
        // A proper pair is joined and copied as one character. A lone surrogate stays a single
        // unit, fails IsXmlChar() and is escaped, 0xD800 as _xD800_.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            n = 2;
        }
        // Joined pairs are all valid XML characters, so what gets escaped is one UTF-16 unit and
        // four hex digits suffice: 0x1 becomes _x0001_. A literal _x0041_ becomes _x005F_x0041_,
        // because just its first underscore is replaced and the loop moves on by one; otherwise it
        // would be read back as the letter A.
        if (!IsXmlChar(c))
            out += QStringLiteral("_x") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'_';
        else if (c == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && IsHex(text[i + 2]) && IsHex(text[i + 3])
                 && IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == u'_')
            out += QStringLiteral("_x005F_");
        else
            out += QStringView(text).sliced(i, n);
        i += n;
    }
    return XmlText(out);
}

// Reads to the next start element; false at the end or on an error.
bool NextStart(QXmlStreamReader &reader)
{
    // On true the reader stands on the start tag, ready for its attributes. An error also ends the
    // loop, so a caller that must tell it from a normal end asks hasError() afterwards.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return true;
    }
    return false;
}

// Tells a WalkWorkbook() visitor which element the reader stands on. The visitor may read its
// attributes and namespaces but must not advance the reader, or the walk's depth count goes wrong.
enum class WorkbookNode { Root, Sheets, Sheet, WorkbookView, DefinedName };

// Visits, in document order, the root, the workbook's sheet list (the first one), the sheets in
// it, its first workbook view and its defined names; a visit returning false stops the
// walk. False when the part is no workbook, has an XML error or a visit failed.
template <class Visit>
bool WalkWorkbook(QXmlStreamReader &reader, Visit visit)
{
    QList<QStringView> path;   // local names of the open elements, empty outside the main namespace
    bool inSheets = false;
    bool sheetsDone = false;
    bool viewDone = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // inSheets is set at depth 2, so an end tag at that depth closes the sheet list
            // itself. sheetsDone then keeps a second list from being visited.
            if (path.size() == 2 && inSheets) {
                inSheets = false;
                sheetsDone = true;
            }
            // A self-closing element also yields an end token, so each start is matched by one
            // removal.
            path.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // An element of another namespace takes up a level under an empty name. The depths stay
        // true and it matches none of the names below; a sheet wrapped in such an element lies
        // deeper than 3 and is not visited.
        path.append(reader.namespaceUri() == kMain ? reader.name() : QStringView());
        bool ok = true;
        if (path.size() == 1) {
            if (path[0] != u"workbook")
                return false;
            ok = visit(WorkbookNode::Root);
        } else if (path.size() == 2 && path[1] == u"sheets" && !sheetsDone) {
            inSheets = true;
            ok = visit(WorkbookNode::Sheets);
        } else if (path.size() == 3 && inSheets && path[2] == u"sheet") {
            ok = visit(WorkbookNode::Sheet);
        } else if (path.size() == 3 && path[1] == u"bookViews" && path[2] == u"workbookView" && !viewDone) {
            viewDone = true;
            ok = visit(WorkbookNode::WorkbookView);
        } else if (path.size() == 3 && path[1] == u"definedNames" && path[2] == u"definedName") {
            ok = visit(WorkbookNode::DefinedName);
        }
        if (!ok)
            return false;
    }
    // atEnd() is also true after a parse error, so reaching the end does not prove that the
    // document was complete.
    return !reader.hasError();
}

} // namespace

Workbook::Workbook() = default;
Workbook::~Workbook() = default;

// Returns false so that a caller can record the message and leave in one statement. A later
// success does not clear the message, so it means something only right after a failed call.
bool Workbook::fail(const QString &message)
{
    m_error = message;
    return false;
}

// Builds a minimal package with an empty sheet list and sends it through open(), so a created
// workbook follows the same path as an opened one. "Sheet1" is then an added sheet: m_original is
// 0, setCell() accepts it, and its part, relationship and content type appear when build() runs.
bool Workbook::create()
{
    const QString relsNs = QStringLiteral(" xmlns=\"%1\"").arg(kPackageRelations);
    std::map<QString, QByteArray> parts;
    parts[kContentTypesPart] =
        (kDeclaration + QStringLiteral("<Types xmlns=\"%1\">"
                                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"%2\"/>"
                                       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                                       "</Types>")
                            .arg(kContentTypes, kWorkbookContents[0]))
            .toUtf8();
    parts[QStringLiteral("_rels/.rels")] =
        (kDeclaration + QStringLiteral("<Relationships%1><Relationship Id=\"rId1\" Type=\"%2\" Target=\"xl/workbook.xml\"/>"
                                       "</Relationships>")
                            .arg(relsNs, kOfficeDocument))
            .toUtf8();
    // The sheet list is empty but must be present: readStructure() refuses a workbook without one,
    // and editedWorkbook() puts the new sheets into it.
    parts[QStringLiteral("xl/workbook.xml")] =
        (kDeclaration + QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><bookViews><workbookView activeTab=\"0\"/>"
                                       "</bookViews><sheets></sheets></workbook>")
                            .arg(kMain, kRelations))
            .toUtf8();
    // The styles take rId1, so newRelationshipId() starts at 1 + 1 and the first sheet gets rId2.
    parts[QStringLiteral("xl/_rels/workbook.xml.rels")] =
        (kDeclaration + QStringLiteral("<Relationships%1><Relationship Id=\"rId1\" Type=\"%2/styles\" Target=\"styles.xml\"/>"
                                       "</Relationships>")
                            .arg(relsNs, kRelations))
            .toUtf8();
    // The cells written by sheetXml() name no style and so use format 0, which the single entry of
    // cellXfs supplies. Spreadsheet applications reserve the first two fills for none and gray125.
    parts[QStringLiteral("xl/styles.xml")] =
        (kDeclaration + QStringLiteral("<styleSheet xmlns=\"%1\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                                       "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                                       "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                                       "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                                       "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
                                       "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>")
                            .arg(kMain))
            .toUtf8();
    QString error;
    const std::optional<QByteArray> bytes = ZipPackage::build(parts, &error);
    if (!bytes)
        return fail(QStringLiteral("无法建立工作簿: %1").arg(error));
    return open(*bytes) && addSheet(QStringLiteral("Sheet1"));
}

bool Workbook::open(const QByteArray &bytes)
{
    // The readers append to both lists, so what an earlier workbook left must go first. If opening
    // fails the sheet list may be partly filled; open another workbook before using the object
    // again.
    m_sheets.clear();
    m_relationshipIds.clear();
    m_original = 0;
    if (!m_package.open(bytes))
        return fail(QStringLiteral("不是 .xlsx 工作簿 (%1).").arg(m_package.errorString()));
    if (!readStructure())
        return false;
    // Taken before any sheet can be added; from here on the list size minus m_original is the
    // number of new sheets.
    m_original = int(m_sheets.size());
    return true;
}

bool Workbook::openFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开工作簿 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    // This signature marks the legacy format. Testing it before open() gives the operator a
    // message that says what to do instead of a package error.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return fail(QStringLiteral("%1 是旧格式的 .xls 工作簿, 不能打开; 请使用 .xlsx 工作簿.")
                        .arg(QDir::toNativeSeparators(path)));
    if (!open(bytes))
        return fail(QStringLiteral("%1 %2").arg(QDir::toNativeSeparators(path), m_error));
    return true;
}

// The order is fixed: the root relationships give m_workbookPart, which the content type check and
// the name of its relationships part need, and those relationships must be at hand before the
// sheets can be tied to their parts.
bool Workbook::readStructure()
{
    const QString notWorkbook = QStringLiteral("不是 .xlsx 工作簿 (%1).");
    // The package's main part.
    const std::optional<QByteArray> rels = m_package.read(QStringLiteral("_rels/.rels"));
    if (!rels)
        return fail(notWorkbook.arg(m_package.errorString()));
    m_workbookPart.clear();
    QXmlStreamReader reader(*rels);
    while (NextStart(reader)) {
        if (reader.name() == u"Relationship" && reader.namespaceUri() == kPackageRelations
            && reader.attributes().value(QLatin1String("Type")) == kOfficeDocument
            && reader.attributes().value(QLatin1String("TargetMode")) != u"External") {
            // Root relationships are relative to the package root, hence the empty folder. The
            // first match decides, and one that cannot be resolved leaves the name empty, which is
            // refused below.
            m_workbookPart = ResolveTarget(QString(), reader.attributes().value(QLatin1String("Target")).toString());
            break;
        }
    }
    if (m_workbookPart.isEmpty())
        return fail(notWorkbook.arg(QStringLiteral("没有主文档")));
    if (!readContentTypes())
        return false;
    // "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels".
    m_relationshipsPart = FolderOf(m_workbookPart) + QStringLiteral("_rels/")
                        + m_workbookPart.mid(m_workbookPart.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
    std::map<QString, QString> targets;
    if (!readWorkbookRelationships(targets))
        return false;

    const std::optional<QByteArray> workbook = m_package.read(m_workbookPart);
    if (!workbook)
        return fail(notWorkbook.arg(m_package.errorString()));
    // The same UTF-8 test is repeated when the part is edited; making it here refuses such a
    // workbook on opening rather than on saving.
    XmlPart part;
    if (!part.setBytes(*workbook))
        return fail(notWorkbook.arg(QStringLiteral("工作簿不是 UTF-8 编码")));
    QXmlStreamReader book(part.text());
    // Tells a missing sheet list from an empty one: the empty list is accepted, while a missing
    // one would leave no place for new sheets.
    bool sheets = false;
    const bool ok = WalkWorkbook(book, [&](WorkbookNode node) {
        if (node == WorkbookNode::Sheets)
            sheets = true;
        if (node != WorkbookNode::Sheet)
            return true;
        Sheet sheet;
        sheet.name = sheet.originalName = book.attributes().value(QLatin1String("name")).toString();
        sheet.sheetId = book.attributes().value(QLatin1String("sheetId")).toInt();
        // Looked up by namespace, not by the usual r prefix, since a workbook may bind another
        // one. A sheet whose relationship is missing or external stays listed with an empty part,
        // which deselectedSheet() skips.
        const QString relId = book.attributes().value(kRelations, QStringLiteral("id")).toString();
        if (const auto target = targets.find(relId); target != targets.end())
            sheet.part = ResolveTarget(FolderOf(m_workbookPart), target->second);
        m_sheets.append(sheet);
        return true;
    });
    if (!ok)
        return fail(notWorkbook.arg(book.hasError() ? book.errorString() : QStringLiteral("主文档不是工作簿")));
    if (!sheets)
        return fail(notWorkbook.arg(QStringLiteral("没有工作表列表")));
    return true;
}

bool Workbook::readContentTypes()
{
    const std::optional<QByteArray> types = m_package.read(kContentTypesPart);
    if (!types)
        return fail(QStringLiteral("不是 .xlsx 工作簿 (%1).").arg(m_package.errorString()));
    QXmlStreamReader reader(*types);
    while (NextStart(reader)) {
        // Part names start with a slash here and are compared without regard to case. Just
        // Override entries are examined, so a workbook part typed by its extension alone is
        // refused, as is one with a type not in kWorkbookContents.
        if (reader.name() == u"Override" && reader.namespaceUri() == kContentTypes
            && reader.attributes().value(QLatin1String("PartName")).toString().compare(u'/' + m_workbookPart, Qt::CaseInsensitive) == 0) {
            if (kWorkbookContents.contains(reader.attributes().value(QLatin1String("ContentType")).toString()))
                return true;
            break;
        }
    }
    return fail(QStringLiteral("不是 .xlsx 工作簿 (主文档的类型不是工作簿)."));
}

bool Workbook::readWorkbookRelationships(std::map<QString, QString> &targets)
{
    const std::optional<QByteArray> rels = m_package.read(m_relationshipsPart);
    if (!rels)
        return fail(QStringLiteral("不是 .xlsx 工作簿 (%1).").arg(m_package.errorString()));
    QXmlStreamReader reader(*rels);
    while (NextStart(reader)) {
        if (reader.name() != u"Relationship" || reader.namespaceUri() != kPackageRelations)
            continue;
        const QString id = reader.attributes().value(QLatin1String("Id")).toString();
        // External relationships are noted too, because a new id must differ from each id in the
        // part; only internal ones can lead to a sheet's XML.
        m_relationshipIds << id;
        if (reader.attributes().value(QLatin1String("TargetMode")) != u"External")
            targets[id] = reader.attributes().value(QLatin1String("Target")).toString();
    }
    if (reader.hasError())
        return fail(QStringLiteral("不是 .xlsx 工作簿 (%1).").arg(reader.errorString()));
    return true;
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &sheet : m_sheets)
        names << sheet.name;
    return names;
}

// The index holds until the next addSheet(), which moves the sheets already there up by one.
int Workbook::findSheet(const QString &name) const
{
    for (int i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Workbook::sheetNameError(const QString &name, const QStringList &others)
{
    if (name.isEmpty())
        return QStringLiteral("工作表名称不能为空.");
    // A length of 31 UTF-16 units still passes, 32 does not.
    if (name.size() > kMaxSheetName)
        return QStringLiteral("工作表名称 \"%1\" 超过 %2 个字符.").arg(name).arg(kMaxSheetName);
    for (const QChar c : name)
        if (QStringLiteral(":\\/?*[]").contains(c) || c.unicode() < 0x20)
            return QStringLiteral("工作表名称 \"%1\" 含有不允许的字符 (: \\ / ? * [ ]).").arg(name);
    // Formulas enclose sheet names in single quotes, so one at either end would be ambiguous.
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("工作表名称 \"%1\" 不能以单引号开始或结束.").arg(name);
    // "data" clashes with "Data"; the message shows the existing spelling.
    for (const QString &other : others)
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("已有名为 \"%1\" 的工作表.").arg(other);
    return QString();
}

bool Workbook::addSheet(const QString &name)
{
    const QString error = sheetNameError(name, sheetNames());
    if (!error.isEmpty())
        return fail(error);
    Sheet sheet;
    sheet.name = name;
    sheet.added = true;
    // Both name makers look through m_sheets, so sheets added earlier but not yet built keep their
    // part names and ids.
    sheet.part = newPartName();
    sheet.relId = newRelationshipId();
    // One above the highest id in use, not the first gap: ids 1 and 3 give 4. An empty list gives
    // 1.
    for (const Sheet &other : std::as_const(m_sheets))
        sheet.sheetId = std::max(sheet.sheetId, other.sheetId);
    ++sheet.sheetId;
    // The newest sheet becomes index 0. Appending instead would break the index arithmetic of
    // editedWorkbook() and build(), which expect the added sheets first.
    m_sheets.prepend(sheet);
    return true;
}

bool Workbook::renameSheet(int index, const QString &name)
{
    if (index < 0 || index >= m_sheets.size())
        return fail(QStringLiteral("没有第 %1 个工作表.").arg(index + 1));
    // The sheet's own name is left out of the comparison, so a change of case alone, "data" to
    // "Data", is allowed.
    QStringList others = sheetNames();
    others.removeAt(index);
    const QString error = sheetNameError(name, others);
    if (!error.isEmpty())
        return fail(error);
    m_sheets[index].name = name;
    return true;
}

bool Workbook::setCell(int sheet, int row, int column, const QString &text)
{
    // Cells are written by sheetXml(), which build() runs for added sheets alone; text set on an
    // opened sheet would never reach the file.
    if (sheet < 0 || sheet >= m_sheets.size() || !m_sheets[sheet].added)
        return fail(QStringLiteral("只能写入新添加的工作表."));
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return fail(QStringLiteral("单元格 (%1, %2) 超出工作表的范围.").arg(row).arg(column));
    if (text.size() > kMaxCellText)
        return fail(QStringLiteral("单元格 %1%2 的文本超过 %3 个字符.").arg(ColumnName(column)).arg(row).arg(kMaxCellText));
    // Empty text removes the cell. The row's map may remain without cells, and sheetXml() passes
    // over such rows.
    if (text.isEmpty())
        m_sheets[sheet].cells[row].erase(column);
    else
        m_sheets[sheet].cells[row][column] = text;
    return true;
}

// The lowest number free both in the package and among pending sheets: with sheet1.xml and
// sheet2.xml present the next is sheet3.xml. The name starts with the workbook's folder, which
// editedRelationships() relies on when it cuts that folder off.
QString Workbook::newPartName() const
{
    const QString stem = FolderOf(m_workbookPart) + QStringLiteral("worksheets/sheet");
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n) + QStringLiteral(".xml");
        const bool taken = m_package.contains(name) || std::any_of(m_sheets.begin(), m_sheets.end(), [&](const Sheet &s) {
                               return s.part.compare(name, Qt::CaseInsensitive) == 0;
                           });
        if (!taken)
            return name;
    }
}

// Starts past the number of known ids, where a free one is likely. With rId1, rId2 and rId5 it
// tries rId4 first; the sheet after that finds rId4 and rId5 taken and gets rId6.
QString Workbook::newRelationshipId() const
{
    for (qsizetype n = m_relationshipIds.size() + 1;; ++n) {
        const QString id = QStringLiteral("rId") + QString::number(n);
        const bool taken = m_relationshipIds.contains(id) || std::any_of(m_sheets.begin(), m_sheets.end(), [&](const Sheet &s) {
                               return s.relId == id;
                           });
        if (!taken)
            return id;
    }
}

QByteArray Workbook::sheetXml(const Sheet &sheet, bool selected) const
{
    QString xml = kDeclaration
                + QStringLiteral("<worksheet xmlns=\"%1\" xmlns:r=\"%2\"><sheetViews><sheetView %3workbookViewId=\"0\"/>"
                                 "</sheetViews><sheetData>")
                      .arg(kMain, kRelations, selected ? QStringLiteral("tabSelected=\"1\" ") : QString());
    // The nested maps iterate in ascending order, as the format expects of rows and of cells
    // within a row, whatever the order of the setCell() calls.
    for (const auto &[row, cells] : sheet.cells) {
        if (cells.empty())
            continue;
        xml += QStringLiteral("<row r=\"%1\">").arg(row);
        // The cell text is filled in last, so a "%1" inside it is not taken for a placeholder.
        // Inline strings need no shared string table, and the preserve attribute keeps leading and
        // trailing spaces.
        for (const auto &[column, text] : cells)
            xml += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                       .arg(ColumnName(column))
                       .arg(row)
                       .arg(CellText(text));
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData></worksheet>");
    return xml.toUtf8();
}

std::optional<QByteArray> Workbook::editedWorkbook()
{
    const std::optional<QByteArray> bytes = m_package.read(m_workbookPart);
    XmlPart part;
    if (!bytes || !part.setBytes(*bytes))
        return std::nullopt;
    const int added = int(m_sheets.size()) - m_original;
    QXmlStreamReader reader(part.text());
    QString relPrefix;   // bound on the root, and not bound otherwise on the sheet list
    int index = 0;
    const bool ok = WalkWorkbook(reader, [&](WorkbookNode node) {
        XmlTag tag;
        if (!tag.capture(reader, part.text()))
            return false;
        switch (node) {
        case WorkbookNode::Root:
            // A default namespace is no use here: an attribute without a prefix belongs to no
            // namespace, so the id needs a real one.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                if (ns.namespaceUri() == kRelations && !ns.prefix().isEmpty())
                    relPrefix = ns.prefix().toString();
            return true;
        case WorkbookNode::Sheets: {
            // The sheet list may bind the same prefix to something else, and the id would then
            // land in the wrong namespace.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                if (ns.prefix() == relPrefix && ns.namespaceUri() != kRelations)
                    relPrefix.clear();
            const QString prefix = PrefixOf(tag.name);
            // Without a usable prefix each new tag declares its own.
            const QString rel = relPrefix.isEmpty() ? QStringLiteral("r") : relPrefix;
            const QString declaration = relPrefix.isEmpty() ? QStringLiteral(" xmlns:r=\"%1\"").arg(kRelations) : QString();
            QString sheets;
            // The first entries of m_sheets are the new sheets in tab order; placed right after
            // the list's start tag they come before the existing ones.
            for (int i = 0; i < added; ++i) {
                const Sheet &sheet = m_sheets[i];
                sheets += QStringLiteral("<%1sheet%2 name=\"%3\" sheetId=\"%4\" %5:id=\"%6\"/>")
                              .arg(prefix, declaration, XmlAttribute(sheet.name))
                              .arg(sheet.sheetId)
                              .arg(rel, sheet.relId);
            }
            // A self-closing list has no inside, so it is replaced by a start tag, the sheets and
            // an end tag.
            if (tag.empty)
                part.replace(tag.from, tag.to, tag.openTag() + sheets + tag.closeTag());
            else
                part.insert(tag.to, sheets);
            return true;
        }
        case WorkbookNode::Sheet: {
            if (added + index >= m_sheets.size())
                return false;
            // Sheet k of the document is entry added + k: with two new sheets, the document's
            // first sheet is m_sheets[2]. A sheet that keeps its name leaves its tag untouched.
            const Sheet &sheet = m_sheets[added + index++];
            if (sheet.name != sheet.originalName) {
                tag.set(QStringLiteral("name"), sheet.name);
                part.replace(tag.from, tag.to, tag.toString());
            }
            return true;
        }
        case WorkbookNode::WorkbookView:
            // The newest sheet is tab 0, so the view is pointed at it and the tab bar scrolled
            // back to it. A mere rename leaves the view alone, and a workbook without a view
            // already defaults to tab 0.
            if (added > 0) {
                tag.set(QStringLiteral("activeTab"), QStringLiteral("0"));
                if (!tag.value(QStringLiteral("firstSheet")).isEmpty())
                    tag.set(QStringLiteral("firstSheet"), QStringLiteral("0"));
                part.replace(tag.from, tag.to, tag.toString());
            }
            return true;
        case WorkbookNode::DefinedName:
            // Names local to a sheet follow it to its new place.
            if (added > 0 && reader.attributes().hasAttribute(QLatin1String("localSheetId"))) {
                // localSheetId is a zero-based position in the sheet list. With one sheet added in
                // front, 0 becomes 1; left alone, the name would belong to the new sheet.
                tag.set(QStringLiteral("localSheetId"),
                        QString::number(reader.attributes().value(QLatin1String("localSheetId")).toInt() + added));
                part.replace(tag.from, tag.to, tag.toString());
            }
            return true;
        }
        return true;
    });
    // The walk must have met each opened sheet exactly once, otherwise names may have gone to the
    // wrong tags and the edit is dropped.
    if (!ok || index != m_original)
        return std::nullopt;
    return part.bytes();
}

namespace {

// The part with children appended to its root element.
std::optional<QByteArray> AppendToRoot(const QByteArray &bytes, const QString &ns, const QString &children)
{
    XmlPart part;
    if (!part.setBytes(bytes))
        return std::nullopt;
    QXmlStreamReader reader(part.text());
    if (!NextStart(reader) || reader.namespaceUri() != ns)
        return std::nullopt;
    XmlTag root;
    if (!root.capture(reader, part.text()))
        return std::nullopt;
    // The callers write "<%P" where a tag name begins, and here it takes the root's own prefix so
    // that the children land in its namespace. QString::arg() leaves %P alone because no digit
    // follows the percent sign.
    const QString text = QString(children).replace(QStringLiteral("<%P"), u'<' + PrefixOf(root.name));
    if (root.empty) {
        part.replace(root.from, root.to, root.openTag() + text + root.closeTag());
        return part.bytes();
    }
    // The root's start tag is already consumed, so depth reaches 0 on its end tag, and the
    // children go in just before that.
    int depth = 1;
    while (!reader.atEnd() && depth > 0) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    const qsizetype end = EndTagStart(reader, part.text());
    if (reader.hasError() || depth != 0 || end < root.to)
        return std::nullopt;
    part.insert(end, text);
    return part.bytes();
}

} // namespace

std::optional<QByteArray> Workbook::editedRelationships(const QList<const Sheet *> &added)
{
    const std::optional<QByteArray> bytes = m_package.read(m_relationshipsPart);
    if (!bytes)
        return std::nullopt;
    QString children;
    const QString folder = FolderOf(m_workbookPart);
    // The target is relative to the workbook's folder: "xl/worksheets/sheet3.xml" without "xl/" is
    // "worksheets/sheet3.xml".
    for (const Sheet *sheet : added)
        children += QStringLiteral("<%PRelationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                        .arg(sheet->relId, kWorksheetType, XmlAttribute(sheet->part.mid(folder.size())));
    return AppendToRoot(*bytes, kPackageRelations, children);
}

std::optional<QByteArray> Workbook::editedContentTypes(const QList<const Sheet *> &added)
{
    const std::optional<QByteArray> bytes = m_package.read(kContentTypesPart);
    if (!bytes)
        return std::nullopt;
    QString children;
    // Here the part name is absolute, with a leading slash. Each sheet needs its own Override
    // because the extension xml does not say that the part is a worksheet.
    for (const Sheet *sheet : added)
        children += QStringLiteral("<%POverride PartName=\"/%1\" ContentType=\"%2\"/>")
                        .arg(XmlAttribute(sheet->part), kWorksheetContent);
    return AppendToRoot(*bytes, kContentTypes, children);
}

// An empty result means nothing to replace, whether the sheet is not selected, has no part or
// cannot be read; build() then leaves the part as it is instead of failing.
std::optional<QByteArray> Workbook::deselectedSheet(const Sheet &sheet)
{
    if (sheet.part.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = m_package.read(sheet.part);
    XmlPart part;
    if (!bytes || !part.setBytes(*bytes))
        return std::nullopt;
    QXmlStreamReader reader(part.text());
    // The views come before the cells; a large sheet is not read further.
    while (NextStart(reader) && reader.name() != u"sheetData") {
        XmlTag tag;
        if (reader.name() == u"sheetView" && reader.namespaceUri() == kMain
            && IsTrue(reader.attributes().value(QLatin1String("tabSelected")).toString()) && tag.capture(reader, part.text())) {
            tag.remove(QStringLiteral("tabSelected"));
            part.replace(tag.from, tag.to, tag.toString());
        }
    }
    if (!part.changed())
        return std::nullopt;
    return part.bytes();
}

std::optional<QByteArray> Workbook::build()
{
    // These point into m_sheets, so the list must not change before the entries are complete.
    QList<const Sheet *> added;
    bool renamed = false;
    for (const Sheet &sheet : std::as_const(m_sheets)) {
        if (sheet.added)
            added << &sheet;
        else
            renamed = renamed || sheet.name != sheet.originalName;
    }
    std::map<QString, QByteArray> entries;
    // Turns a failed edit into an error that names the part, and stops the build before the
    // package is rewritten.
    const auto put = [&](const QString &name, std::optional<QByteArray> bytes) {
        if (!bytes)
            return fail(QStringLiteral("无法修改工作簿的 %1.").arg(name));
        entries[name] = std::move(*bytes);
        return true;
    };
    // A rename touches the workbook part alone; the relationships and content types change only
    // when a sheet was added.
    if ((!added.isEmpty() || renamed) && !put(m_workbookPart, editedWorkbook()))
        return std::nullopt;
    if (!added.isEmpty()) {
        if (!put(m_relationshipsPart, editedRelationships(added)) || !put(kContentTypesPart, editedContentTypes(added)))
            return std::nullopt;
        // The front sheet is the one the view's activeTab of 0 refers to, so it alone is written
        // as selected.
        for (const Sheet *sheet : added)
            entries[sheet->part] = sheetXml(*sheet, sheet == &m_sheets.front());
        // The new sheet is the active one: no other stays selected with it.
        for (int i = int(added.size()); i < m_sheets.size(); ++i)
            if (std::optional<QByteArray> bytes = deselectedSheet(m_sheets[i]))
                entries[m_sheets[i].part] = std::move(*bytes);
    }
    std::optional<QByteArray> bytes = m_package.rewrite(entries);
    if (!bytes)
        fail(QStringLiteral("无法写入工作簿: %1").arg(m_package.errorString()));
    return bytes;
}

bool Workbook::save(const QString &path)
{
    // The whole package is built in memory first, so a failed build leaves the file at the path
    // untouched and keeps the error that build() set.
    const std::optional<QByteArray> bytes = build();
    if (!bytes)
        return false;
    QString why;
    if (!SaveFileWhole(path, *bytes, &why))
        return fail(QStringLiteral("无法保存工作簿 %1: %2").arg(QDir::toNativeSeparators(path), why));
    return true;
}
