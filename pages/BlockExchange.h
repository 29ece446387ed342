#pragma once

#include "pages/DataExchange.h"

#include <QByteArray>
#include <initializer_list>

// One field of a unit's parameter block bound to its edit (a speed profile to its three
// edits: minimum, maximum, step), by the field's byte offset in the block.
struct BlockField
{
    enum Width { U8, U16, I16, I32, F32, Speed };
    int offset;
    Width width;
    int id;
    int idMaximum = 0;   // Speed only
    int idStep = 0;      // Speed only
};

// Exchanges the fields with the block's bytes, read and written through the block's
// little-endian accessors: 16-bit unsigned values by DDX_TextUShort, the rest by the
// standard exchanges.
void ExchangeBlockBytes(CDataExchange &dx, QByteArray &block, std::initializer_list<BlockField> fields);

// The same on a unit's block object (CPumpParams, CMotorParams, CTestParams): the block is
// changed only when every field validated, so a refused entry stores nothing.
template<class Params>
void ExchangeBlock(CDataExchange &dx, Params &params, std::initializer_list<BlockField> fields)
{
    if (dx.m_bFailed)
        return;
    QByteArray block = params.encode();
    ExchangeBlockBytes(dx, block, fields);
    if (dx.m_bSaveAndValidate && !dx.m_bFailed)
        params.decode(block);
}
