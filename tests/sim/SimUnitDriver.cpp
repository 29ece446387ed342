/*
 * Answers requests in process, without a line or a thread. Transact() takes the request frame
 * apart, lets SimUnits answer it, builds a reply frame and has AcceptReply() judge it.
 */
#include "sim/SimUnitDriver.h"

#include "analyser/AnalyserFrame.h"
#include "sim/SimCrc.h"
#include "sim/SimUnits.h"

#include <cstring>

bool SimUnitDriver::EnumPorts(QStringList &names)
{
    names = {QStringLiteral("sim")};
    return true;
}

CCommandResult SimUnitDriver::Transact(const char *request, int length, char *reply, int replySize,
                                       int *replyLength)
{
    ++m_exchanges;
    const QByteArray frame(request, length);
    const char unit = frame.size() > 1 ? frame[1] : 0;
    // The result starts as a time-out, so a bad CRC or a silent unit needs only an early return.
    CCommandResult result(TransportCode(TransportTimeout, unit));
    result.strSent = frame;

    SimRequest r;
    r.frame = frame;
    r.unit = unit;
    r.command = frame.size() > 2 ? frame[2] : 0;
    // A frame without data has 8 characters: three in front, four CRC digits and the CR.
    r.data = frame.mid(3, frame.size() - 8);
    r.crcOk = frame.size() >= 8
        && frame.mid(frame.size() - 5, 4) == SimCrc::crcText(frame.left(frame.size() - 5));
    if (!r.crcOk)
        return result;
    const std::optional<QByteArray> data = m_units.handle(r);
    if (!data)
        return result;
    const QByteArray answer = SimAnalyser::buildFrame(r.unit, r.command, *data);
    result.strReceived = answer;
    // A small buffer cuts the reply, and the cut reply is what gets judged.
    const int kept = qMin(int(answer.size()), replySize);
    std::memcpy(reply, answer.constData(), size_t(kept));
    if (kept < replySize)
        reply[kept] = '\0';
    if (replyLength)
        *replyLength = kept;
    result.nCode = AcceptReply(reply, kept, r.unit, r.command);
    return result;
}
