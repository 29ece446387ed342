#include "templates/CPTUndo.h"

#include "templates/CPTDoc.h"

#include <algorithm>

CPTUndoBase::CPTUndoBase(CPTDoc *doc) : m_doc(doc), m_selection(doc->m_selection)
{
}

CPTUndoBase::~CPTUndoBase() = default;

void CPTUndoBase::SwapSelection()
{
    std::swap(m_doc->m_selection, m_selection);
}

std::vector<CPTBase *> CPTUndoBase::CurrentOrder() const
{
    std::vector<CPTBase *> order;
    order.reserve(m_doc->m_objects.size());
    for (const auto &object : m_doc->m_objects)
        order.push_back(object.get());
    return order;
}

void CPTUndoBase::Reorder(const std::vector<CPTBase *> &order)
{
    PTObjectList pool = std::move(m_doc->m_objects);
    for (auto &object : m_held)
        pool.push_back(std::move(object));
    m_held.clear();
    PTObjectList list;
    list.reserve(order.size());
    for (CPTBase *wanted : order) {
        auto it = std::find_if(pool.begin(), pool.end(), [wanted](const auto &p) { return p.get() == wanted; });
        if (it != pool.end()) {
            list.push_back(std::move(*it));
            pool.erase(it);
        }
    }
    m_doc->m_objects = std::move(list);
    m_held = std::move(pool);
}

CPTUndoNew::CPTUndoNew(CPTDoc *doc, CPTBase *object) : CPTUndoBase(doc), m_object(object)
{
}

void CPTUndoNew::Undo()
{
    std::vector<CPTBase *> order = CurrentOrder();
    std::erase(order, m_object);
    Reorder(order);
    SwapSelection();
}

void CPTUndoNew::Redo()
{
    std::vector<CPTBase *> order = CurrentOrder();
    order.push_back(m_object);
    Reorder(order);
    SwapSelection();
}

CPTUndoPaste::CPTUndoPaste(CPTDoc *doc, const std::vector<CPTBase *> &objects)
    : CPTUndoBase(doc), m_objects(objects)
{
}

void CPTUndoPaste::Undo()
{
    std::vector<CPTBase *> order = CurrentOrder();
    std::erase_if(order, [this](CPTBase *o) { return std::ranges::count(m_objects, o) > 0; });
    Reorder(order);
    SwapSelection();
}

void CPTUndoPaste::Redo()
{
    std::vector<CPTBase *> order = CurrentOrder();
    order.insert(order.end(), m_objects.begin(), m_objects.end());
    Reorder(order);
    SwapSelection();
}

CPTUndoClear::CPTUndoClear(CPTDoc *doc) : CPTUndoBase(doc), m_order(CurrentOrder())
{
}

void CPTUndoClear::Apply()
{
    std::vector<CPTBase *> order = CurrentOrder();
    std::erase_if(order, [this](CPTBase *o) { return std::ranges::count(m_doc->m_selection, o) > 0; });
    Reorder(order);
    m_doc->m_selection.clear();
}

void CPTUndoClear::Exchange()
{
    std::vector<CPTBase *> other = CurrentOrder();
    Reorder(m_order);
    m_order = std::move(other);
    SwapSelection();
}

CPTUndoPos::CPTUndoPos(CPTDoc *doc) : CPTUndoBase(doc)
{
    for (CPTBase *object : m_selection)
        m_bounds.emplace_back(object, object->GetBounds());
}

void CPTUndoPos::Exchange()
{
    for (auto &[object, bounds] : m_bounds) {
        const QRectF current = object->GetBounds();
        object->SetBounds(bounds, 0);
        bounds = current;
    }
}

void CPTUndoPos::Undo()
{
    Exchange();
    SwapSelection();
}

void CPTUndoPos::Redo()
{
    SwapSelection();
    Exchange();
}

CPTUndoGDI::CPTUndoGDI(CPTDoc *doc, Kind kind) : CPTUndoBase(doc), m_kind(kind)
{
    for (CPTBase *object : m_selection)
        m_copies.push_back({object, object->m_pen, object->m_brush, object->m_font, object->m_format});
}

void CPTUndoGDI::Exchange()
{
    for (Copy &copy : m_copies) {
        switch (m_kind) {
        case pen: std::swap(copy.object->m_pen, copy.pen); break;
        case brush: std::swap(copy.object->m_brush, copy.brush); break;
        case font: std::swap(copy.object->m_font, copy.font); break;
        case stringFormat: std::swap(copy.object->m_format, copy.format); break;
        }
    }
}

void CPTUndoGDI::Undo()
{
    Exchange();
    SwapSelection();
}

void CPTUndoGDI::Redo()
{
    SwapSelection();
    Exchange();
}

CPTUndoText::CPTUndoText(CPTDoc *doc, CPTBase *object)
    : CPTUndoBase(doc), m_object(object), m_text(object->GetText())
{
}

void CPTUndoText::Undo()
{
    const QString current = m_object->GetText();
    m_object->SetText(m_text);
    m_text = current;
    SwapSelection();
}

CPTUndoPaper::CPTUndoPaper(CPTDoc *doc)
    : CPTUndoBase(doc), m_orientation(doc->m_orientation), m_paperSize(doc->m_paperSize),
      m_paperWidth(doc->m_paperWidth), m_paperLength(doc->m_paperLength),
      m_pageWidth(doc->m_pageWidth), m_pageHeight(doc->m_pageHeight)
{
}

void CPTUndoPaper::Undo()
{
    std::swap(m_doc->m_orientation, m_orientation);
    std::swap(m_doc->m_paperSize, m_paperSize);
    std::swap(m_doc->m_paperWidth, m_paperWidth);
    std::swap(m_doc->m_paperLength, m_paperLength);
    std::swap(m_doc->m_pageWidth, m_pageWidth);
    std::swap(m_doc->m_pageHeight, m_pageHeight);
    if (m_doc->m_pageChanged)
        m_doc->m_pageChanged();
}
