#pragma once

#include "model/RecordFixture.h"
#include "platform/CArchive.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "support/CScriptedPrompter.h"
#include "support/TestEnv.h"
#include "templates/CPTDoc.h"
#include "templates/CPTDocTemplate.h"
#include "templates/TemplateObjects.h"
#include "templates/TemplateClasses.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <bit>
#include <gtest/gtest.h>

// Builds template bytes by hand, little-endian, the way a file of the Windows workstation
// lays them out.
class Bytes
{
public:
    Bytes &u8(quint8 v) { m_bytes.append(char(v)); return *this; }
    Bytes &u16(quint16 v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes &u32(quint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes &i32(qint32 v) { return u32(quint32(v)); }
    Bytes &f32(float v) { return u32(std::bit_cast<quint32>(v)); }
    Bytes &raw(const QByteArray &b) { m_bytes.append(b); return *this; }
    Bytes &zeros(int n) { m_bytes.append(n, '\0'); return *this; }
    // The short string form (below 255 bytes).
    Bytes &str(const QByteArray &b) { return u8(quint8(b.size())).raw(b); }
    Bytes &newClass(const char *name) { return u16(0xFFFF).u16(1).u16(quint16(qstrlen(name))).raw(name); }

    // The 260-byte header and the page settings of a new document.
    Bytes &header(qint32 version = 1)
    {
        const QByteArray magic = Gbk::encode(QStringLiteral("Lumet系统打印模板文件"));
        return raw(magic).zeros(256 - int(magic.size())).i32(version);
    }
    Bytes &page() { return u16(1).u16(9).u16(2100).u16(2970).f32(210).f32(297); }
    // The 200-byte attribute block of a new object (font face given as UTF-16).
    Bytes &attributes(const QString &face = QString(), quint32 fill = 0x00FFFFFF)
    {
        i32(1).f32(9).i32(0).i32(3).u32(0);
        QByteArray faceBytes(128, '\0');
        for (int i = 0; i < face.size(); ++i) {
            faceBytes[2 * i] = char(face[i].unicode() & 0xFF);
            faceBytes[2 * i + 1] = char(face[i].unicode() >> 8);
        }
        raw(faceBytes);
        i32(1).f32(0).u32(0).i32(0).i32(0).i32(0);   // pen
        i32(1).u32(fill);                            // brush
        return i32(1).i32(1).i32(1).i32(0x4000).i32(0);   // string format
    }
    Bytes &box(float x, float y, float w, float h) { return f32(x).f32(y).f32(w).f32(h); }

    const QByteArray &bytes() const { return m_bytes; }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A white image of that many pixels at that resolution, for drawing pages on.
inline QImage PageImage(QSize pixels, int dotsPerMeter)
{
    QImage image(pixels, QImage::Format_RGB32);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    return image;
}

// Template bytes through CPTDoc: the document read from them, and the bytes it writes.
inline QByteArray Store(CPTDoc &doc)
{
    QByteArray out;
    CArchive ar(&out, &TemplateClassRegistry());
    doc.Serialize(ar);
    return out;
}

inline void Load(CPTDoc &doc, const QByteArray &bytes)
{
    CArchive ar(bytes, &TemplateClassRegistry());
    doc.Serialize(ar);
}

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The delivered Data.mdb in the test's program folder as the main database.
class TemplateDbFixture : public RecordFixture
{
protected:
    void addVisc(int testDataId, float rate, float visc)
    {
        data.Execute(QStringLiteral("INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, ?, ?)"),
                     {testDataId, double(rate), double(visc)});
    }
    // The TestData recordset on the record of that id.
    std::unique_ptr<CHemraRecordset> openRecord(int id)
    {
        auto rs = std::make_unique<CHemraRecordset>();
        rs->SetFilter(QStringLiteral("[TestDataID] = ?"), {id});
        rs->Open();
        return rs;
    }
    // The object's text after drawing on a scratch image.
    static QString DrawnText(CPTBase &object, CHemraRecordset *record, bool design = false)
    {
        QImage image(200, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        object.Draw({&painter, design, record});
        return object.GetText();
    }
};
