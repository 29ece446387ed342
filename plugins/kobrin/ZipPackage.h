#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

typedef struct zip zip_t;

// A zip package held in memory (libzip over a buffer): its entries read by name, and a
// copy written with some entries replaced or added, every other entry copied as stored.
class ZipPackage
{
public:
    ZipPackage();
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    // false with errorString() when the bytes are no consistent zip archive.
    bool open(const QByteArray &bytes);
    // The package of these entries, in this order of names.
    static std::optional<QByteArray> build(const std::map<QString, QByteArray> &entries, QString *error);

    bool contains(const QString &name) const;
    // The entry's bytes, found without regard to case as package part names are; none
    // with errorString() when it is missing, unreadable or larger than limit.
    std::optional<QByteArray> read(const QString &name, qint64 limit = 256 << 20);
    // The package with these entries replacing (or added beside) those of the same name.
    std::optional<QByteArray> rewrite(const std::map<QString, QByteArray> &entries);

    const QString &errorString() const { return m_error; }

private:
    QByteArray m_bytes;
    zip_t *m_zip = nullptr;
    QString m_error;
};
