/*
 * Checks the fixed table of position commands and the selection PositionCommandsFor makes from it
 * for each instrument model.
 */
#include "model/ItemMenuEntry.h"
#include "model/ModelTable.h"

#include <gtest/gtest.h>

TEST(ItemMenuEntry, TableHoldsTheFiveCommandsInMenuOrder)
{
    struct Row { unsigned id; int image; const char *text; };
    const Row rows[] = {
        {100, 1, "全血测试"},
        {101, 2, "血浆测试"},
        {102, -1, "批量输入"},
        {103, 0, "取消测试"},
        {104, -1, "批量取消"},
    };
    const auto &table = PositionCommandTable();
    // The sizes must agree before the loop, which indexes both tables with one counter.
    ASSERT_EQ(table.size(), std::size(rows));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].id, rows[i].id);
        EXPECT_EQ(table[i].image, rows[i].image);
        EXPECT_EQ(table[i].text, QString::fromUtf8(rows[i].text));
    }
}

TEST(ItemMenuEntry, WholeBloodTestOnlyOnConePlateModels)
{
    for (int row = 0; row < kModelCount; ++row) {
        SCOPED_TRACE(ModelTable[row].name);
        const QList<ItemMenuEntry> entries = PositionCommandsFor(ModelTable[row]);
        // These three rows are the models without a cone-plate unit. They lose the whole-blood
        // command, which normally comes first, so the menu has four entries and starts with the
        // plasma test. The last entry is the same for all models.
        const bool noConePlate = row == 8 || row == 13 || row == 18;
        ASSERT_EQ(entries.size(), noConePlate ? 4 : 5);
        EXPECT_EQ(entries.first().id, noConePlate ? IDM_PLASMA_TEST : IDM_WHOLE_BLOOD_TEST);
        EXPECT_EQ(entries.last().id, IDM_BATCH_CANCEL);
    }
}
