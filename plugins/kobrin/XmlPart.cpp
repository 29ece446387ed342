/*
 * Edits an XML text by queuing splices against the decoded original and joining them only when the
 * result is asked for. setBytes decodes the part and drops earlier edits, replace queues a range,
 * and bytes() copies the untouched text between the sorted ranges. Offsets are UTF-16 positions in
 * m_text, not byte positions, and stay valid while edits pile up because m_text is not altered by
 * them. XmlTag and EndTagStart turn the position of a reader over that same text into such
 * offsets, so a tag can be captured, changed and passed back through replace.
 */
#include "plugins/kobrin/XmlPart.h"

#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>

bool XmlPart::setBytes(const QByteArray &bytes)
{
    m_edits.clear();
    // The mark is cut off before decoding, so offset 0 is the first character of the XML; bytes()
    // puts it back.
    m_bom = bytes.startsWith("\xEF\xBB\xBF");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() gives a lazy result that is converted by this assignment, so hasError() has a
    // meaning only after it.
    m_text = decoder.decode(QByteArrayView(bytes).sliced(m_bom ? 3 : 0));
    return !decoder.hasError();
}

void XmlPart::replace(qsizetype from, qsizetype to, const QString &text)
{
    // The range is half-open, and ranges must lie inside the text and not overlap, because bytes()
    // slices from the end of one to the start of the next.
    m_edits.push_back({from, to, text});
}

QByteArray XmlPart::bytes() const
{
    std::vector<Edit> edits = m_edits;
    // Stable: two insertions at one place keep the order they were made in.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.from < b.from; });
    QString out;
    out.reserve(m_text.size() + 1024);
    qsizetype at = 0;
    // With the text <a><b/></a> and the edit {3, 7, "<c/>"}, this copies 0 to 3, adds the new tag
    // and moves at to 7; the tail then adds </a>. An insertion has from equal to to, so it skips
    // nothing.
    for (const Edit &edit : edits) {
        out += QStringView(m_text).sliced(at, edit.from - at);
        out += edit.text;
        at = edit.to;
    }
    out += QStringView(m_text).sliced(at);
    QByteArray bytes = m_bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    return bytes + out.toUtf8();
}

bool XmlTag::capture(const QXmlStreamReader &reader, const QString &text)
{
    // The reader stands just past the tag's '>'; a start tag holds no literal '<'.
    to = reader.characterOffset();
    // At least two characters are needed, since text[to - 2] is read below.
    if (to < 2 || to > text.size() || text[to - 1] != u'>')
        return false;
    from = text.lastIndexOf(u'<', to - 1);
    if (from < 0)
        return false;
    // Attribute values end in a quote, so a slash right before the '>' can only mark an empty
    // element.
    empty = text[to - 2] == u'/';
    name = reader.qualifiedName().toString();
    attributes.clear();
    // The reader reports namespace declarations apart from the attributes; without this loop a
    // rewritten tag would lose the prefixes it declares.
    for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
        const QString prefix = ns.prefix().toString();
        attributes.append({prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                           ns.namespaceUri().toString()});
    }
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    return true;
}

void XmlTag::set(const QString &qualifiedName, const QString &value)
{
    // A known attribute keeps its place, a new one goes last.
    for (auto &attribute : attributes) {
        if (attribute.first == qualifiedName) {
            attribute.second = value;
            return;
        }
    }
    attributes.append({qualifiedName, value});
}

void XmlTag::remove(const QString &qualifiedName)
{
    attributes.removeIf([&](const auto &attribute) { return attribute.first == qualifiedName; });
}

QString XmlTag::value(const QString &qualifiedName) const
{
    for (const auto &attribute : attributes)
        if (attribute.first == qualifiedName)
            return attribute.second;
    return QString();
}

QString XmlTag::openTag() const
{
    QString tag = u'<' + name;
    // The reader handed the values over with their entities resolved, so they are escaped again
    // here.
    for (const auto &[key, value] : attributes)
        tag += u' ' + key + QStringLiteral("=\"") + XmlAttribute(value) + u'"';
    return tag + u'>';
}

QString XmlTag::toString() const
{
    QString tag = openTag();
    if (empty)
        tag.insert(tag.size() - 1, u'/');
    return tag;
}

qsizetype EndTagStart(const QXmlStreamReader &reader, const QString &text)
{
    const qsizetype to = reader.characterOffset();
    // With to at 0 the search would start at -1, which Qt takes as the last character of the text.
    if (to < 1 || to > text.size())
        return -1;
    return text.lastIndexOf(u'<', to - 1);
}

QString XmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        // Escaping this too keeps the sequence "]]>", which XML forbids in text, from appearing.
        case '>': out += QStringLiteral("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

QString XmlAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        // A parser turns a literal tab or line break in an attribute into a space; a character
        // reference survives.
        case '\t': out += QStringLiteral("&#9;"); break;
        case '\n': out += QStringLiteral("&#10;"); break;
        case '\r': out += QStringLiteral("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}
