// Unit memory and "Cmd485.setting" come from outside: neither a compound file nor a block
// image may crash the reader or make it read beyond what it was given.
#include "analyser/CMemoryStream.h"
#include "analyser/CMotorParams.h"
#include "analyser/CParamFile.h"
#include "analyser/CPumpParams.h"
#include "analyser/CTestParams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    CTestParams test;
    CMotorParams motor;
    CPumpParams pump;
    for (CParamBlock *block : {static_cast<CParamBlock *>(&test), static_cast<CParamBlock *>(&motor),
                               static_cast<CParamBlock *>(&pump)}) {
        CMemoryStream stream(bytes);
        block->load(stream);
    }
    QMap<QString, QByteArray> streams;
    CParamFile::readStreams(bytes, &streams);
    return 0;
}
