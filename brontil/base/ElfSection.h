#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads one named section out of a 64-bit little-endian ELF file. Every offset and size in
// the file is checked against its length, so any file, however damaged, gives either the
// section's bytes or nothing.
namespace ElfSection {

// The bytes of the section called name in the image, or a null array when the image is
// not such an ELF file, has no such section or the section holds no file bytes.
QByteArray find(QByteArrayView image, QByteArrayView name);

// The same for a file on disk (mapped, not read whole).
QByteArray read(const QString &path, QByteArrayView name);

} // namespace ElfSection
