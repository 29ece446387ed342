#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>
#include <vector>

class QXmlStreamReader;

// One XML part of a workbook package, changed only by splices: every byte outside an
// edited tag stays as the part had it, so a program that wrote the part finds its own
// prefixes, comments and extensions again.
class XmlPart
{
public:
    // false when the bytes are not UTF-8 (a leading byte-order mark is kept).
    bool setBytes(const QByteArray &bytes);
    const QString &text() const { return m_text; }

    void replace(qsizetype from, qsizetype to, const QString &text);
    void insert(qsizetype at, const QString &text) { replace(at, at, text); }
    bool changed() const { return !m_edits.empty(); }
    // The part with every splice applied.
    QByteArray bytes() const;

private:
    struct Edit
    {
        qsizetype from;
        qsizetype to;
        QString text;
    };
    bool m_bom = false;
    QString m_text;
    std::vector<Edit> m_edits;
};

// The start tag a reader over XmlPart::text() stands on: where it lies and what it holds
// (namespace declarations among the attributes), so that it can be written again with an
// attribute changed.
struct XmlTag
{
    // false when the reader's position does not lead back to a start tag.
    bool capture(const QXmlStreamReader &reader, const QString &text);
    void set(const QString &qualifiedName, const QString &value);
    void remove(const QString &qualifiedName);
    QString value(const QString &qualifiedName) const;
    QString toString() const;
    // The tag as an opening one, for an empty element that gets children.
    QString openTag() const;
    QString closeTag() const { return QStringLiteral("</") + name + u'>'; }

    QString name;
    QList<std::pair<QString, QString>> attributes;
    bool empty = false;
    qsizetype from = 0;
    qsizetype to = 0;
};

// Where an end tag the reader stands on starts; -1 when it cannot be found.
qsizetype EndTagStart(const QXmlStreamReader &reader, const QString &text);

// Escapes for element text and attribute values.
QString XmlText(const QString &text);
QString XmlAttribute(const QString &value);
