/*
 * Moves values between a parameter block and its edits through a local variable of the field's own
 * type. The value is read from the bytes, exchanged and written back in both directions, so
 * filling the edits just rewrites the same bytes.
 */
#include "pages/BlockExchange.h"

#include "analyser/LeBytes.h"

using namespace LeBytes;

namespace {

void ExchangeField(CDataExchange &dx, QByteArray &b, const BlockField &f)
{
    const int at = f.offset;
    switch (f.width) {
    case BlockField::U8: {
        quint8 v = u8(b, at);
        DDX_Text(dx, f.id, v);
        setU8(b, at, v);
        break;
    }
    case BlockField::U16: {
        quint16 v = u16(b, at);
        DDX_TextUShort(dx, f.id, v);
        setU16(b, at, v);
        break;
    }
    case BlockField::I16: {
        qint16 v = i16(b, at);
        DDX_Text(dx, f.id, v);
        setI16(b, at, v);
        break;
    }
    case BlockField::I32: {
        qint32 v = i32(b, at);
        DDX_Text(dx, f.id, v);
        setI32(b, at, v);
        break;
    }
    case BlockField::F32: {
        float v = f32(b, at);
        DDX_Text(dx, f.id, v);
        setF32(b, at, v);
        break;
    }
    case BlockField::Speed:
        // A profile takes five bytes: at offset 54 the minimum lies in 54-55, the maximum in 56-57
        // and the step in 58.
        ExchangeField(dx, b, {at, BlockField::U16, f.id});
        ExchangeField(dx, b, {at + 2, BlockField::U16, f.idMaximum});
        ExchangeField(dx, b, {at + 4, BlockField::U8, f.idStep});
        break;
    }
}

} // namespace

void ExchangeBlockBytes(CDataExchange &dx, QByteArray &block, std::initializer_list<BlockField> fields)
{
    for (const BlockField &f : fields)
        ExchangeField(dx, block, f);
}
