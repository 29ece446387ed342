// Arbitrary bytes from a peer's socket through the frame decoder, fed in chunks the
// first byte chooses, and every decoded message through its payload parser.
#include "app/CopyData.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t chunk = size_t(data[0] % 32) + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    CopyData::Decoder decoder;
    QList<CopyData::Message> messages;
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(chunk))
        messages << decoder.Feed(bytes.mid(at, qsizetype(chunk)));
    qsizetype total = 0;
    for (const CopyData::Message &m : messages) {
        if (quint32(m.data.size()) > CopyData::kMaxPayload)
            std::abort();
        total += CopyData::kHeaderSize + m.data.size();
        (void)CopyData::ParsePeerList(m.data);
        (void)CopyData::ParseLogin(m.data);
        (void)CopyData::ParseTemperature(m.data);
    }
    // Nothing is made up: the messages never hold more than came in.
    if (total > bytes.size())
        std::abort();
    return 0;
}
