/*
 * Clones the document's selection in selection order, then writes the clones as an object list.
 */
#include "templates/CPTDataSource.h"

#include "platform/CArchive.h"
#include "templates/CPTDoc.h"

CPTDataSource::CPTDataSource(const CPTDoc &doc)
{
    for (const CPTBase *selected : doc.m_selection)
        m_clones.push_back(selected->Clone());
}

QByteArray CPTDataSource::Render() const
{
    QByteArray bytes;
    {
        // The inner block destroys the archive before bytes is returned.
        CArchive ar(&bytes);
        std::vector<const CPTBase *> objects;
        for (const auto &clone : m_clones)
            objects.push_back(clone.get());
        CPTDoc::WriteObjectList(ar, objects);
    }
    return bytes;
}
