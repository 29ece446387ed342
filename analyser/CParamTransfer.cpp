/*
 * Copies parameter blocks to and from the units over CDeviceStream, one unit after another in list
 * order. Writing is verified by saving the same block a second time into memory and comparing that
 * image with what the unit returns. Nothing is rolled back: when a unit fails, those before it
 * keep what they were given.
 */
#include "analyser/CParamTransfer.h"

#include "analyser/AnalyserLog.h"
#include "analyser/CDeviceDesc.h"
#include "analyser/CDeviceStream.h"
#include "analyser/CMemoryStream.h"

namespace {

QString unitName(CDeviceDesc *unit)
{
    // A unit without a block is named by its address, taken as a character code.
    const CParamBlock *block = unit->Params();
    return block ? block->unitName() : QString(QChar(unit->GetAddress()));
}

// Header bytes below this are the unit's own (serial text) and never compared.
constexpr int FirstSavedByte = 11;

} // namespace

bool CParamTransfer::WriteParamsToInstrument(const QList<CDeviceDesc *> &units, QStringList *messages)
{
    for (CDeviceDesc *unit : units) {
        if (!unit)
            continue;
        CDeviceStream memory(unit, 0);
        QString error;
        if (!unit->SaveParams(memory, &error)) {
            // Some saves fail without giving a text, the pump block's among them, so a general
            // message fills in.
            NoteWarning(messages, unitName(unit) + QLatin1String(": ")
                               + (error.isEmpty() ? QStringLiteral("保存参数失败!") : error));
            return false;
        }
        CMemoryStream expected;
        // An image of 11 bytes or fewer would leave nothing to compare, and two empty remainders
        // would pass as equal; it therefore counts as a failed check.
        if (!unit->SaveParams(expected) || expected.data().size() <= FirstSavedByte) {
            NoteWarning(messages, QStringLiteral("%1参数校验失败.").arg(unitName(unit)));
            return false;
        }
        const int size = int(expected.data().size());
        QByteArray readBack(size, '\0');
        if (unit->ReadBlock(reinterpret_cast<quint8 *>(readBack.data()), size, 0).Failed()) {
            NoteWarning(messages, QStringLiteral("读取%1参数失败.").arg(unitName(unit)));
            return false;
        }
        // For a 92-byte image, bytes 11 to 91 are compared, which is 81 bytes including the
        // version byte.
        if (readBack.mid(FirstSavedByte) != expected.data().mid(FirstSavedByte)) {
            NoteWarning(messages, QStringLiteral("%1参数校验失败.").arg(unitName(unit)));
            return false;
        }
    }
    return true;
}

bool CParamTransfer::LoadParamsFromInstrument(const QList<CDeviceDesc *> &units, QStringList *messages)
{
    bool ok = true;
    for (CDeviceDesc *unit : units) {
        if (!unit)
            continue;
        CDeviceStream memory(unit, 0);
        switch (unit->LoadParams(memory)) {
        case CParamBlock::LoadResult::Loaded:
            break;
        // A rejected block was read in full, so the line works and the next unit is still tried; a
        // failed read ends the loop instead.
        case CParamBlock::LoadResult::Rejected:
            NoteWarning(messages, QStringLiteral("%1中参数无效.").arg(unitName(unit)));
            ok = false;
            break;
        case CParamBlock::LoadResult::ReadFailed:
            NoteWarning(messages, QStringLiteral("读取%1参数失败.").arg(unitName(unit)));
            return false;
        }
    }
    return ok;
}
