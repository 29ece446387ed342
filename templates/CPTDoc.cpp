/*
 * Keeps one print template in memory, reads and writes it through an archive, and tracks its undo
 * history. Loading empties the document, checks header, version, page sizes and objects in local
 * variables, and fills the members last, so a failed read leaves nothing half loaded. Changes
 * arrive through PushUndo; undo and redo then move the same record between two stacks. The
 * modified flag follows from comparing the head of the undo stack with the record marked at the
 * last save.
 */
#include "templates/CPTDoc.h"

#include "platform/CArchive.h"
#include "platform/CPrompter.h"
#include "platform/Gbk.h"
#include "templates/ArchiveFile.h"
#include "templates/CPTDocTemplate.h"
#include "templates/CPTUndo.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

const QByteArray CPTDoc::kMagic = Gbk::encode(QStringLiteral("Lumet系统打印模板文件"));

namespace {

QByteArray FreshHeader()
{
    QByteArray header = CPTDoc::kMagic;
    // Zeros fill the field up to 256 bytes; the reader cuts the text at the first zero before
    // comparing it.
    header.append(CPTDoc::kHeaderTextBytes - header.size(), '\0');
    return header;
}

[[noreturn]] void Damaged(const QString &what)
{
    throw CArchiveException(CArchiveException::badFormat, QStringLiteral("文件已损坏或格式不对: %1").arg(what));
}

bool WithinPageLimits(double mm)
{
    return std::isfinite(mm) && mm >= CPTDoc::kMinPageMm && mm <= CPTDoc::kMaxPageMm;
}

// Page sizes out of range would overflow the designer's pixel arithmetic; a page larger
// than its paper (negative margins) cannot be printed as drawn.
void CheckPageSettings(qint16 paperSize, qint16 paperWidth, qint16 paperLength, float pageWidth, float pageHeight)
{
    if (!WithinPageLimits(pageWidth) || !WithinPageLimits(pageHeight))
        Damaged(QStringLiteral("页面大小不在 1 到 3000 mm 之间"));
    // A default QSizeF counts as empty, so a paper code Qt does not know skips the fit check
    // below.
    QSizeF paper;
    if (paperSize == 0) {
        // Custom paper is stored in tenths of a millimetre: 2100 by 2970 gives 210 by 297 mm.
        paper = QSizeF(paperWidth / 10.0, paperLength / 10.0);
        if (!WithinPageLimits(paper.width()) || !WithinPageLimits(paper.height()))
            Damaged(QStringLiteral("纸张大小不在 1 到 3000 mm 之间"));
    } else if (const QPageSize standard(QPageSize::id(int(paperSize))); standard.isValid()) {
        paper = standard.size(QPageSize::Millimeter);
    }
    if (paper.isEmpty())
        return;   // a printer's own paper code: its size is not known here
    constexpr double slack = 0.5;
    // The page may lie either way round. On A4 paper a 297 by 210 page passes by the second
    // comparison, while 211 by 297 fails both, as 211 exceeds 210.5.
    const bool fits = (pageWidth <= paper.width() + slack && pageHeight <= paper.height() + slack)
                      || (pageWidth <= paper.height() + slack && pageHeight <= paper.width() + slack);
    if (!fits)
        Damaged(QStringLiteral("页面大于纸张"));
}

} // namespace

CPTDoc::CPTDoc() : m_header(FreshHeader())
{
}

CPTDoc::~CPTDoc()
{
    // Records may own objects that left the list; they go first, then the list.
    ClearStacks();
}

void CPTDoc::WriteObjectList(CArchive &ar, const std::vector<const CPTBase *> &objects)
{
    ar.WriteObjectList(objects);
}

PTObjectList CPTDoc::ReadObjectList(CArchive &ar)
{
    PTObjectList objects = ar.ReadObjectList<CPTBase>();
    for (const auto &object : objects) {
        if (!object)
            Damaged(QStringLiteral("模板里有空的对象"));
        if (!object->HasValuesInRange())
            Damaged(QStringLiteral("对象的大小或位置超出范围"));
    }
    return objects;
}

void CPTDoc::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        // The reading half below takes the fields in this same order. The selection must follow
        // the objects, because it is read back as references to them.
        ar.WriteBytes(m_header);
        ar << m_version;
        ar << m_orientation << m_paperSize << m_paperWidth << m_paperLength << m_pageWidth << m_pageHeight;
        std::vector<const CPTBase *> objects;
        objects.reserve(m_objects.size());
        for (const auto &object : m_objects)
            objects.push_back(object.get());
        ar.WriteObjectList(objects);
        ar.WriteObjectList(m_selection);
        return;
    }

    DeleteContents();
    const QByteArray header = ar.ReadBytes(kHeaderTextBytes);
    // Without a zero the whole field is compared, so it cannot match the shorter magic text.
    const qsizetype end = header.indexOf('\0');
    if ((end < 0 ? header : header.left(end)) != kMagic)
        throw Refused{QStringLiteral("这不是一个有效的打印模板文件!")};
    qint32 version = 0;
    ar >> version;
    // Lower version numbers are accepted, and the number read is kept and written back on the next
    // save.
    if (version > kVersion)
        throw Refused{QStringLiteral("这是一个高版本的模板, 请先升级软件.")};
    qint16 orientation, paperSize, paperWidth, paperLength;
    float pageWidth, pageHeight;
    ar >> orientation >> paperSize >> paperWidth >> paperLength >> pageWidth >> pageHeight;
    CheckPageSettings(paperSize, paperWidth, paperLength, pageWidth, pageHeight);
    PTObjectList objects = ReadObjectList(ar);
    // Only references to objects of the list above can stand here; an object named twice
    // is selected once, so a command moves it once.
    std::vector<CPTBase *> selection = ar.ReadObjectRefList<CPTBase>();
    std::unordered_set<const CPTBase *> seen;
    for (CPTBase *selected : selection) {
        if (!selected)
            Damaged(QStringLiteral("选择里有空的对象"));
    }
    // The insert reports false for a pointer already seen, so A, B, A becomes A, B. The set is
    // captured by reference because the algorithm may copy the predicate.
    std::erase_if(selection, [&seen](const CPTBase *selected) { return !seen.insert(selected).second; });

    // Every check that can refuse the file lies above this point. Moving the object list leaves
    // the objects at their addresses, so the selection's raw pointers stay valid.
    m_header = header;
    m_version = version;
    m_orientation = orientation;
    m_paperSize = paperSize;
    m_paperWidth = paperWidth;
    m_paperLength = paperLength;
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;
    m_objects = std::move(objects);
    m_selection = std::move(selection);
}

bool CPTDoc::OnOpenDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(QStringLiteral("无法打开文件 %1: %2").arg(path, file.errorString()), MB_ICONSTOP);
        return false;
    }
    try {
        CArchive ar(&file, CArchive::load, &TemplateClassRegistry());
        Serialize(ar);
    } catch (const Refused &refused) {
        DeleteContents();
        AfxMessageBox(refused.message, MB_ICONSTOP);
        return false;
    } catch (const CArchiveException &e) {
        DeleteContents();
        AfxMessageBox(QStringLiteral("无法打开模板 %1:\n%2").arg(path, e.message()), MB_ICONSTOP);
        return false;
    }
    // Loading cleared both stacks, so this marks the empty undo stack as the saved state.
    SetModifiedFlag(false);
    return true;
}

bool CPTDoc::OnSaveDocument(const QString &path)
{
    QString error;
    if (!StoreArchiveFile(path, [this](CArchive &ar) { Serialize(ar); }, &error)) {
        AfxMessageBox(QStringLiteral("保存模板 %1 失败: %2").arg(path, error), MB_ICONSTOP);
        return false;
    }
    SetModifiedFlag(false);
    if (m_library)
        m_library->RefreshTemplateList();
    return true;
}

void CPTDoc::DeleteContents()
{
    ClearStacks();
    // The selection holds plain pointers into m_objects, so it is emptied before the objects are
    // freed.
    m_selection.clear();
    m_objects.clear();
}

void CPTDoc::ClearStacks()
{
    m_undo.clear();
    m_redo.clear();
    // The marked record has just been deleted, so the pointer must not survive it. The modified
    // flag itself is left to the caller.
    m_savedHead = nullptr;
    m_savedReachable = true;
}

bool CPTDoc::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

CPTDoc::PageSettings CPTDoc::GetPageSettings() const
{
    // The values follow the declaration order of PageSettings, with length before width. Both are
    // qint16, so swapping them would compile without complaint.
    return {m_orientation, m_paperSize, m_paperLength, m_paperWidth, m_pageWidth, m_pageHeight};
}

void CPTDoc::SetPageSettings(const PageSettings &page)
{
    m_orientation = page.orientation;
    m_paperSize = page.paperSize;
    m_paperLength = page.paperLength;
    m_paperWidth = page.paperWidth;
    m_pageWidth = page.pageWidth;
    m_pageHeight = page.pageHeight;
}

void CPTDoc::SetModifiedFlag(bool modified)
{
    if (!modified) {
        // The saved state is remembered as a record's address, not as a depth, since a different
        // record can later stand at the same depth.
        m_savedHead = m_undo.empty() ? nullptr : m_undo.front().get();
        m_savedReachable = true;
    }
    const bool changed = modified != m_modified;
    m_modified = modified;
    if (changed && m_modifiedChanged)
        m_modifiedChanged();
}

void CPTDoc::PushUndo(CPTUndoBase *record)
{
    if (!record)
        return;
    record->m_doc = this;
    m_undo.emplace_front(record);
    // Example: save with R3 at the head, undo it, then push R4. R3 is dropped from the redo stack
    // here, so no undo or redo can lead back to the saved state. The flag is needed because a
    // later record could be allocated at R3's old address.
    for (const auto &dropped : m_redo) {
        if (dropped.get() == m_savedHead)
            m_savedReachable = false;
    }
    m_redo.clear();
    SetModifiedFlag(true);
}

namespace {

void MoveHead(std::deque<std::unique_ptr<CPTUndoBase>> &from, std::deque<std::unique_ptr<CPTUndoBase>> &to,
              bool undo)
{
    // The record changes owner but keeps its address, which the saved-state comparison relies on.
    // While it runs it is in neither stack.
    std::unique_ptr<CPTUndoBase> record = std::move(from.front());
    from.pop_front();
    if (undo)
        record->Undo();
    else
        record->Redo();
    to.push_front(std::move(record));
}

} // namespace

void CPTDoc::OnEditUndo()
{
    if (!m_undo.empty())
        MoveHead(m_undo, m_redo, true);
    UpdateModifiedFromStack();
}

void CPTDoc::OnEditRedo()
{
    if (!m_redo.empty())
        MoveHead(m_redo, m_undo, false);
    UpdateModifiedFromStack();
}

void CPTDoc::UpdateModifiedFromStack()
{
    // A selection never names an object that is out of the list.
    std::erase_if(m_selection, [this](CPTBase *selected) {
        return std::none_of(m_objects.begin(), m_objects.end(),
                            [selected](const auto &o) { return o.get() == selected; });
    });
    const CPTUndoBase *head = m_undo.empty() ? nullptr : m_undo.front().get();
    // Example: saved with R2 at the head, one undo leaves R1 there and the document counts as
    // modified; a redo brings R2 back and clears the flag. A null head matches a save made with an
    // empty stack.
    const bool modified = !(m_savedReachable && head == m_savedHead);
    const bool changed = modified != m_modified;
    m_modified = modified;
    if (changed && m_modifiedChanged)
        m_modifiedChanged();
}

void CPTDoc::ApplyPageSettings(QPrinter &printer) const
{
    QPageSize size;
    // ExactMatch keeps a custom size as given instead of snapping it to a nearby standard size.
    if (m_paperSize == 0)
        size = QPageSize(QSizeF(m_paperWidth / 10.0, m_paperLength / 10.0), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    else
        size = QPageSize(QPageSize::id(int(m_paperSize)));
    // For a code Qt does not know, the printer keeps the paper it already has.
    if (size.isValid())
        printer.setPageSize(size);
    // Any orientation value other than 2 prints as portrait.
    printer.setPageOrientation(m_orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool CPTDoc::PreparePrinting(QPrinter &printer, QWidget *parent) const
{
    ApplyPageSettings(printer);
    return CPrompter::instance().printDialog(&printer, parent);
}

void CPTDoc::DrawAll(const PTDrawContext &context)
{
    for (const auto &object : m_objects)
        object->Draw(context);
}
