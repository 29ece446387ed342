// Talvo's frame handling without a port: when the wait dialog comes and goes.
#include "drivers/talvo/CTalvoFrame.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// What one run of Feed saw. Positions are zero-based byte indexes, and -1 means no byte asked for
// that change; a later signal overwrites an earlier one.
struct Marks
{
    int shownAt = -1;
    int hiddenAt = -1;
    size_t results = 0;
};

// The frame keeps its state between bytes and after the return, so the caller can still ask
// InFrame.
Marks Feed(CTalvoFrame &frame, const std::vector<uint8_t> &bytes)
{
    Marks marks;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const CTalvoFrame::Step step = frame.Handle(bytes[i]);
        if (step.showProgress)
            marks.shownAt = int(i);
        if (step.hideProgress)
            marks.hiddenAt = int(i);
        marks.results += step.results.size();
    }
    return marks;
}

TEST(TalvoFrame, WaitDialogSpansAResultFrameFromItsFourthByte)
{
    struct Case
    {
        const char *name;
        std::vector<uint8_t> bytes;
        int shownAt, hiddenAt;
        size_t results;
    };
    // With n = 0 the frame ends on its fifth byte, index 4. In the abandoned case four bytes are
    // stored and each 0xFF takes one back, so the one at index 7 empties the frame.
    const Case cases[] = {
        {"result frame", {'i', 0, 1, 0, 10, 5, 0, 25, 30, 12, 45}, 3, 10, 1},
        {"no records", {'i', 2, 0, 0, 10}, 3, 4, 0},
        {"report", {'i', 3, 1, 4}, -1, -1, 0},
        {"abandoned", {'i', 1, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 3, 7, 0},
        {"dropped type", {'i', 9, 1, 0}, -1, -1, 0},
    };
    for (const Case &c : cases) {
        CTalvoFrame frame;
        const Marks marks = Feed(frame, c.bytes);
        EXPECT_EQ(marks.shownAt, c.shownAt) << c.name;
        EXPECT_EQ(marks.hiddenAt, c.hiddenAt) << c.name;
        EXPECT_EQ(marks.results, c.results) << c.name;
        EXPECT_FALSE(frame.InFrame()) << c.name;
    }
}

TEST(TalvoFrame, BackspaceOverTheHeaderTakesTheNewLength)
{
    CTalvoFrame frame;
    // n = 2 becomes n = 1 before byte 3: one record of 6 bytes, complete at 11.
    const Marks marks = Feed(frame, {'i', 0, 2, 0xFF, 1, 0, 10, 5, 0, 25, 30, 12, 45});
    // Had n stayed 2, the frame would need 5 + 2 * 6 = 17 bytes: no result yet, and still in a
    // frame.
    EXPECT_EQ(marks.results, 1u);
    EXPECT_FALSE(frame.InFrame());
}

} // namespace
