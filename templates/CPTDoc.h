#pragma once

#include "templates/TemplateClasses.h"

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CArchive;
class CPTUndoBase;
class CPTDocTemplate;
class QPrinter;
class QWidget;

// One print template: the page settings, the objects in drawing order (head first, at the
// bottom of the page) and the designer's selection. Its Serialize reads and writes the
// ".ptp" file; the same object-list form travels on the clipboard.
class CPTDoc
{
public:
    // The document refused a file it must not read (wrong magic text, newer version).
    struct Refused
    {
        QString message;
    };

    static const QByteArray kMagic;   // the magic text in GBK
    static constexpr int kHeaderTextBytes = 256;
    static constexpr qint32 kVersion = 1;
    // The paper and page sizes a template may have, in millimetres: those the page-setup
    // dialog accepts.
    static constexpr float kMinPageMm = 1.0f;
    static constexpr float kMaxPageMm = 3000.0f;

    // The page settings a new template takes over from the last one.
    struct PageSettings
    {
        qint16 orientation = 1;
        qint16 paperSize = 9;
        qint16 paperLength = 2970;
        qint16 paperWidth = 2100;
        float pageWidth = 210.0f;
        float pageHeight = 297.0f;
    };

    CPTDoc();
    ~CPTDoc();
    CPTDoc(const CPTDoc &) = delete;
    CPTDoc &operator=(const CPTDoc &) = delete;

    // The whole template. Reading fills an emptied document only when the whole file was
    // read; raises Refused or CArchiveException and leaves the document empty.
    void Serialize(CArchive &ar);
    // The object-list form alone (the clipboard's), over the objects given. Reading refuses
    // objects with sizes or positions out of range as damaged.
    static void WriteObjectList(CArchive &ar, const std::vector<const CPTBase *> &objects);
    static PTObjectList ReadObjectList(CArchive &ar);

    // Reads a template file; a refused or damaged file shows its message and gives false
    // with the document empty.
    bool OnOpenDocument(const QString &path);
    // Writes through a temporary file that replaces the old one only when complete; a
    // failure shows its message and leaves the previous file. The library rescans after.
    bool OnSaveDocument(const QString &path);
    // Frees every object and empties the selection; the page settings stay.
    void DeleteContents();
    // A new template in the designer: emptied, with the page settings of the last one.
    bool OnNewDocument();
    PageSettings GetPageSettings() const;
    void SetPageSettings(const PageSettings &page);

    // Clearing the flag marks the record at the head of the undo stack as the saved state.
    void SetModifiedFlag(bool modified = true);
    bool IsModified() const { return m_modified; }

    // Puts a change on the undo stack (null: ignored) and drops every redo record.
    void PushUndo(CPTUndoBase *record);
    void OnEditUndo();
    void OnEditRedo();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    int UndoDepth() const { return int(m_undo.size()); }

    // Sets the printer's paper from the page settings and shows the print dialog through
    // the prompter; false when cancelled.
    bool PreparePrinting(QPrinter &printer, QWidget *parent) const;
    // Applies the page settings to the printer.
    void ApplyPageSettings(QPrinter &printer) const;
    // Every object in list order, so later ones cover earlier ones. Errors that an object
    // lets through end the drawing and reach the caller.
    void DrawAll(const PTDrawContext &context);

    void SetLibrary(CPTDocTemplate *library) { m_library = library; }

    PTObjectList m_objects;
    std::vector<CPTBase *> m_selection;   // each also in m_objects
    qint16 m_orientation = 1;             // 1 portrait, 2 landscape
    qint16 m_paperSize = 9;               // DEVMODE code: 9 A4, 0 custom
    qint16 m_paperLength = 2970;          // tenths of a millimetre
    qint16 m_paperWidth = 2100;
    float m_pageWidth = 210.0f;           // millimetres
    float m_pageHeight = 297.0f;
    // Called when the page size changed through undo or redo, and when the modified flag
    // changed (the designer's views and caption follow).
    std::function<void()> m_pageChanged;
    std::function<void()> m_modifiedChanged;

private:
    QByteArray m_header;                  // the 256-byte text field as read
    qint32 m_version = kVersion;
    bool m_modified = false;
    CPTDocTemplate *m_library = nullptr;
    // The records, most recent first; declared last so they go before the objects.
    std::deque<std::unique_ptr<CPTUndoBase>> m_undo;
    std::deque<std::unique_ptr<CPTUndoBase>> m_redo;
    // The saved state: the undo head at the last save (null: an empty stack). Once that
    // record is deleted no depth is the saved state any more.
    const CPTUndoBase *m_savedHead = nullptr;
    bool m_savedReachable = true;

    void UpdateModifiedFromStack();
    void ClearStacks();
};
