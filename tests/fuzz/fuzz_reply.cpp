// Arbitrary bytes from the line through the reply assembler and the acceptance rule,
// the way the transport takes them, and through the hex field reader.
#include "analyser/AnalyserFrame.h"
#include "analyser/CCommandResult.h"
#include "analyser/ReplyAssembler.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the request's unit and command letters.
    const char unit = char(data[0]);
    const char command = char(data[1]);
    data += 2;
    size -= 2;

    char reply[FrameBufferSize];
    ReplyAssembler assembler(reply, FrameBufferSize);
    ReplyAssembler::Step step = ReplyAssembler::Step::More;
    size_t used = 0;
    while (used < size && step == ReplyAssembler::Step::More)
        step = assembler.feed(char(data[used++]));

    const int kept = assembler.keptLength();
    if (kept < 0 || kept > FrameBufferSize)
        std::abort();
    if (step == ReplyAssembler::Step::Failed)
        return 0;
    const int code = AcceptReply(reply, kept, unit, command);
    if (!(quint32(code) & CommandErrorMask)) {
        // An accepted reply is a whole frame that echoes the request.
        if (code != kept || kept < MinFrameLength || reply[0] != FrameStart || reply[1] != unit
            || reply[2] != command || reply[kept - 1] != FrameEnd)
            std::abort();
        HexDecode(reply + 3, kept - 8);
    }
    (void)EscapeWireBytes(QByteArray(reinterpret_cast<const char *>(data), int(used)));
    return 0;
}
