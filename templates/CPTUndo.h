#pragma once

#include "templates/PTAttributes.h"
#include "templates/TemplateClasses.h"

#include <QRectF>
#include <QString>
#include <utility>
#include <vector>

class CPTDoc;

// One change of a template in the designer. A record holds the other state of what it
// changed and exchanges it with the document, so the same exchange serves undo and redo.
// Attribute and position records keep each copy with the object it was taken from, so
// redo changes exactly those objects whatever is selected in between.
class CPTUndoBase
{
public:
    explicit CPTUndoBase(CPTDoc *doc);
    virtual ~CPTUndoBase();
    CPTUndoBase(const CPTUndoBase &) = delete;
    CPTUndoBase &operator=(const CPTUndoBase &) = delete;

    virtual void Redo() {}
    virtual void Undo() {}
    // Exchanges the document's selection with the one the record holds.
    void SwapSelection();

    CPTDoc *m_doc;
    std::vector<CPTBase *> m_selection;   // not owned

protected:
    // Rebuilds the document's object list in that order from its own objects and those
    // the record holds; the objects left over go to the record.
    void Reorder(const std::vector<CPTBase *> &order);
    std::vector<CPTBase *> CurrentOrder() const;

    PTObjectList m_held;   // objects out of the document while this record has them
};

// A new object, already at (or about to be at) the end of the object list.
class CPTUndoNew : public CPTUndoBase
{
public:
    CPTUndoNew(CPTDoc *doc, CPTBase *object);
    void Undo() override;
    void Redo() override;

private:
    CPTBase *m_object;
};

// Objects about to be appended (a paste, an object-bar group).
class CPTUndoPaste : public CPTUndoBase
{
public:
    CPTUndoPaste(CPTDoc *doc, const std::vector<CPTBase *> &objects);
    void Undo() override;
    void Redo() override;

private:
    std::vector<CPTBase *> m_objects;
    std::vector<CPTBase *> m_before;
};

// The selected objects about to be deleted.
class CPTUndoClear : public CPTUndoBase
{
public:
    explicit CPTUndoClear(CPTDoc *doc);
    // The delete itself: the selected objects leave the list for this record.
    void Apply();
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }

private:
    void Exchange();
    std::vector<CPTBase *> m_order;   // the other order of the object list
};

// The bounds of the selected objects.
class CPTUndoPos : public CPTUndoBase
{
public:
    explicit CPTUndoPos(CPTDoc *doc);
    void Undo() override;
    void Redo() override;

private:
    void Exchange();
    std::vector<std::pair<CPTBase *, QRectF>> m_bounds;
};

// One attribute record of every selected object.
class CPTUndoGDI : public CPTUndoBase
{
public:
    enum Kind { pen = 0, brush = 1, font = 2, stringFormat = 3 };
    CPTUndoGDI(CPTDoc *doc, Kind kind);
    void Undo() override;
    void Redo() override;

private:
    struct Copy
    {
        CPTBase *object;
        CPTPen pen;
        CPTBrush brush;
        CPTFont font;
        CPTStringFormat format;
    };
    void Exchange();
    Kind m_kind;
    std::vector<Copy> m_copies;
};

class CPTUndoPen : public CPTUndoGDI
{
public:
    explicit CPTUndoPen(CPTDoc *doc) : CPTUndoGDI(doc, pen) {}
};

class CPTUndoBrush : public CPTUndoGDI
{
public:
    explicit CPTUndoBrush(CPTDoc *doc) : CPTUndoGDI(doc, brush) {}
};

class CPTUndoFont : public CPTUndoGDI
{
public:
    explicit CPTUndoFont(CPTDoc *doc) : CPTUndoGDI(doc, font) {}
};

class CPTUndoStringFormat : public CPTUndoGDI
{
public:
    explicit CPTUndoStringFormat(CPTDoc *doc) : CPTUndoGDI(doc, stringFormat) {}
};

// The text of one object.
class CPTUndoText : public CPTUndoBase
{
public:
    CPTUndoText(CPTDoc *doc, CPTBase *object);
    void Undo() override;
    void Redo() override { Undo(); }

private:
    CPTBase *m_object;
    QString m_text;
};

// The paper and the page size.
class CPTUndoPaper : public CPTUndoBase
{
public:
    explicit CPTUndoPaper(CPTDoc *doc);
    void Undo() override;
    void Redo() override { Undo(); }

private:
    qint16 m_orientation, m_paperSize, m_paperWidth, m_paperLength;
    float m_pageWidth, m_pageHeight;
};
