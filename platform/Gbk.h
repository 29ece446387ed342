#pragma once

#include <QByteArray>
#include <QString>

// GBK (code page 936) at the file and wire boundaries that keep the original encoding.
// Inside the program every text is a QString.
namespace Gbk {

// Decodes GBK bytes. Invalid or truncated sequences become U+FFFD, one per bad byte;
// ok (when given) tells whether the input was clean.
QString decode(const QByteArray &bytes, bool *ok = nullptr);
QString decode(const char *bytes, qsizetype length, bool *ok = nullptr);

// Encodes to GBK. Characters GBK cannot hold become '?'; ok tells whether all fitted.
QByteArray encode(const QString &text, bool *ok = nullptr);

// Strict forms: false and a message naming the offset of the first bad byte or character.
bool decodeStrict(const QByteArray &bytes, QString *out, QString *error);
bool encodeStrict(const QString &text, QByteArray *out, QString *error);

} // namespace Gbk
