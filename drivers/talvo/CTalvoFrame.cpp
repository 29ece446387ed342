/*
 * Assembles a byte stream into frames and tells the caller, through the Step returned for each
 * byte, what to echo, show or deliver. A frame opens with the start byte, then a type and a
 * channel or record count; Handle works out the full length from these and passes a complete frame
 * to ProcessFrame. The buffer, count and flags persist between calls, so bytes must come in order.
 */
#include "drivers/talvo/CTalvoFrame.h"

namespace {

constexpr uint8_t kStart = 'i';
constexpr uint8_t kBackspace = 0xFF;
constexpr uint8_t kInitReport = 3;

} // namespace

CTalvoFrame::CTalvoFrame() : m_buffer(kBufferSize, 0) {}

void CTalvoFrame::Clear()
{
    // The hide request ends up in a discarded Step, so a caller that shows a dialog must take it
    // down itself.
    Step ignored;
    ResetFrame(ignored);
    m_count = 0;
}

void CTalvoFrame::ResetFrame(Step &step)
{
    if (m_transfer)
        step.hideProgress = true;
    m_inFrame = false;
    m_transfer = false;
}

CTalvoFrame::Step CTalvoFrame::Handle(uint8_t byte)
{
    Step step;
    if (m_inFrame) {
        if (byte == kBackspace) {
            // A backspace removes the last byte and is echoed as well; removing the start byte
            // abandons the frame without an echo.
            if (--m_count <= 0) {
                ResetFrame(step);
                m_count = 0;
                return step;
            }
        } else {
            m_buffer[size_t(m_count++)] = byte;
            if (m_count >= kBufferSize) {
                m_count = 0;
                return step;
            }
        }
    } else {
        if (byte != kStart)
            return step;
        m_inFrame = true;
        m_buffer[0] = byte;
        m_count = 1;
    }
    step.echo = true;

    if (m_count < 3)
        return step;
    // The length comes from this frame's own header bytes every time, never from an
    // earlier frame, so a backspace over byte 3 cannot leave a stale length behind.
    const uint8_t type = m_buffer[1];
    int needed = 0;
    // Unknown types drop the frame at its third byte, which is still echoed.
    if (type > kInitReport) {
        ResetFrame(step);
        m_count = 0;
        return step;
    }
    if (type == kInitReport) {
        // Three header bytes plus one per channel: 2 channels make 5 bytes.
        needed = m_buffer[2] + 3;
    } else if (m_count >= 4) {
        // Five header bytes plus the records, each 6 bytes and the extra size in byte 3. With 2
        // records and an extra size of 4 that is 2 * 10 + 5 = 25. The largest case, 255 * 261 + 5
        // = 66560, still fits kBufferSize, 69632.
        needed = m_buffer[2] * (m_buffer[3] + 6) + 5;
        if (!m_transfer) {
            m_transfer = true;
            step.showProgress = true;
        }
    }
    if (needed > 0 && m_count >= needed) {
        // Must come before the reset and the new count, as it reads the finished frame from the
        // buffer.
        ProcessFrame(step);
        ResetFrame(step);
        m_count = 0;
    }
    return step;
}

void CTalvoFrame::ProcessFrame(Step &step) const
{
    const int n = m_buffer[2];
    if (m_buffer[1] == kInitReport) {
        if (n == 0) {
            step.report = QStringLiteral("Talvo血沉仪初始化成功!");
            return;
        }
        QString text = QStringLiteral("Talvo血沉仪通道\n");
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("%1, ").arg(m_buffer[size_t(3 + i)]);
        text += QStringLiteral("\n初始化失败!");
        step.report = text;
        return;
    }
    const int stride = m_buffer[3] + 6;
    const int divisor = m_buffer[4];
    for (int i = 0; i < n; ++i) {
        // Six bytes are read at most, which the stride guarantees; the extra ones are passed over.
        const uint8_t *record = &m_buffer[size_t(5 + i * stride)];
        DeviceResult result {};
        result.sampleIndex = record[0];
        result.dateText = nullptr;
        result.esr = float(record[4]);
        // A byte of 45 becomes 0.45.
        result.hct = float(record[5]) / 100.0f;
        // Without a divisor the maximum rate is undefined: send the short form instead.
        if (divisor != 0) {
            result.size = DEVICE_RESULT_FILLED;
            // A raw 30 with divisor 4 gives 7.5. The size field marks the two rate fields as
            // filled.
            result.maxRate = float(record[2]) / float(divisor);
            result.maxRateTime = float(record[3]);
        }
        result.reserved = 0;
        step.results.push_back(result);
    }
}
