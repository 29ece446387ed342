/*
 * Checks that Extract splits text at line feeds, drops a carriage return directly before one, and
 * appends the pieces to the list.
 */
#include "brontil/base/CStrings.h"

#include <gtest/gtest.h>

TEST(CStrings, ExtractAppendsOnePieceMoreThanLineFeeds)
{
    struct Case { const char *text; QStringList pieces; };
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b", ""}},
        {"", {""}},
        {"男\r\n女\r\n", {"男", "女", ""}},
        {"a\rb", {"a\rb"}},   // a lone carriage return stays in its line
    };
    for (const Case &c : cases) {
        CStrings strings;
        strings.Extract(QString::fromUtf8(c.text));
        EXPECT_EQ(strings, c.pieces) << c.text;
    }

    // Entries already in the list stay in front of the new pieces.
    CStrings kept {"first"};
    kept.Extract("x\ny");
    EXPECT_EQ(kept, (QStringList{"first", "x", "y"}));
}
