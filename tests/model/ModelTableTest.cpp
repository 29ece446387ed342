/*
 * Checks the table of instrument models, the lookup by name and the choice of the current model.
 * Rows are addressed by index, and the index also decides the family, so the order of the table is
 * part of what is tested. The current model is state shared by the whole process:
 * SetCurrentModelIndex changes it, and GetCurrentModel and GetPositionCount follow it. Tests that
 * change it hold a CurrentModelGuard, which puts the former row back when they end, even after a
 * failed assertion.
 */
#include "model/ModelTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Restores the start-up row, so tests that pick a model leave no trace.
struct CurrentModelGuard
{
    // Read when the guard is constructed, so the guard must be declared before the first change of
    // model.
    int saved = CurrentModelIndex();
    ~CurrentModelGuard() { SetCurrentModelIndex(saved); }
};

} // namespace

TEST(ModelTable, FamiliesShareTheirTrayAndPositionCount)
{
    struct Family { int first, last, positions, ring1, ring2, ring3; bool autoSampler; };
    // First and last are both inclusive, and the four families cover rows 0 to 18 without gaps.
    const Family families[] = {
        {0, 3, 1, 2, 0, 0, false},      // single position: ring 1 still says 2
        {4, 8, 45, 30, 15, 0, true},
        {9, 13, 60, 30, 30, 0, true},
        {14, 18, 90, 30, 30, 30, true},
    };
    CurrentModelGuard guard;
    for (const Family &f : families) {
        for (int row = f.first; row <= f.last; ++row) {
            SCOPED_TRACE(ModelTable[row].name);
            const CModelInfo &m = ModelTable[row];
            EXPECT_EQ(m.nPositions, f.positions);
            EXPECT_EQ(m.nRing1, f.ring1);
            EXPECT_EQ(m.nRing2, f.ring2);
            EXPECT_EQ(m.nRing3, f.ring3);
            EXPECT_EQ(m.bAutoSampler, f.autoSampler);
            // On an autosampler the rings add up to the number of positions, for example 30 + 15 =
            // 45. The single-position models are left out because their ring 1 of 2 doesn't match
            // their one position.
            if (m.bAutoSampler) {
                EXPECT_EQ(m.nRing1 + m.nRing2 + m.nRing3, m.nPositions);
            }

            ASSERT_TRUE(SetCurrentModelIndex(row));
            // Compares addresses, so the current model must be the table row itself and not a copy
            // of it.
            EXPECT_EQ(GetCurrentModel(), &ModelTable[row]);
            EXPECT_EQ(GetPositionCount(), f.positions);
        }
    }
}

TEST(ModelTable, CommandSetAndUnitsFollowTheModel)
{
    using enum CmdSetClass;
    struct Row { const char *name; CmdSetClass cmd; bool liquid, capillary, conePlate; };
    // The rows follow the order of ModelTable, as the loop pairs them by index. The array is sized
    // by kModelCount, so surplus rows don't compile, while a model added without a row here would
    // leave a null name that fails the comparison.
    const Row rows[kModelCount] = {
        {"Avrel", CCmdOstrel, false, false, true},
        {"Avreli", CCmdOstrel, false, false, true},
        {"AvrelPlus", CCmdOstrel, false, true, true},   // capillary on the single-position set
        {"AvrelC", CCmdOstrel, false, true, true},
        {"Bexan", CCmdPimbra, false, false, true},      // the one autosampler without sensors
        {"Bexani", CCmdPimbra, true, false, true},
        {"BexanPlus", CCmdQuenvaPlus, true, true, true},
        {"BexanC", CCmdQuenvaPlus, true, true, true},
        {"BexanM", CCmdQuenvaPlus, true, true, false},  // M: capillary only, no cone-plate
        {"Corin", CCmdPimbra, true, false, true},
        {"Corini", CCmdPimbra, true, false, true},
        {"CorinPlus", CCmdQuenvaPlus, true, true, true},
        {"CorinC", CCmdQuenvaPlus, true, true, true},
        {"CorinM", CCmdQuenvaPlus, true, true, false},
        {"Delmo", CCmdPimbra, true, false, true},
        {"Delmoi", CCmdPimbra, true, false, true},
        {"DelmoPlus", CCmdQuenvaPlus, true, true, true},
        {"DelmoC", CCmdQuenvaPlus, true, true, true},
        {"DelmoM", CCmdQuenvaPlus, true, true, false},
    };
    for (int i = 0; i < kModelCount; ++i) {
        SCOPED_TRACE(i);
        const CModelInfo &m = ModelTable[i];
        EXPECT_STREQ(m.name, rows[i].name);
        EXPECT_EQ(m.pCmdClass, rows[i].cmd);
        EXPECT_EQ(m.bLiquidSensors, rows[i].liquid);
        EXPECT_EQ(m.bCapillary, rows[i].capillary);
        EXPECT_EQ(m.bConePlate, rows[i].conePlate);
    }
}

TEST(ModelTable, NamesAreUniqueWithoutRegardToCase)
{
    std::set<std::string> seen;
    // insert reports false in its second member when the lower-case name is already in the set.
    // Since lookup ignores case, two such names could not be told apart.
    for (const CModelInfo &m : ModelTable)
        EXPECT_TRUE(seen.insert(QString::fromLatin1(m.name).toLower().toStdString()).second)
            << m.name;
}

TEST(ModelTable, FindModelMatchesWholeNamesIgnoringCase)
{
    struct Case { const char *name; int row; };
    // Near misses return -1: a trailing space, a shortened name and the empty string. "avreli"
    // must give row 1 although row 0 holds its first five letters.
    const Case cases[] = {
        {"avreli", 1},      // not the prefix row "Avrel"
        {"AVREL", 0},
        {"Bexan", 4},
        {"delmoc", 17},
        {"DelmoM", 18},
        {"Delmo ", -1},     // no trimming
        {"Bexa", -1},
        {"", -1},
        {"Unknown", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindModel(QString::fromUtf8(c.name)), c.row) << c.name;
}

TEST(ModelTable, StartsOnBexanAndRefusesRowsOutsideTheTable)
{
    CurrentModelGuard guard;
    EXPECT_EQ(kInitialModel, 4);
    // A row other than the initial one is chosen first, so the last check can tell a refused call
    // that keeps the current model from one that falls back to the start-up row.
    ASSERT_TRUE(SetCurrentModelIndex(17));
    EXPECT_FALSE(SetCurrentModelIndex(-1));
    // kModelCount is one past the last valid row, the nearest index above the table that must be
    // refused.
    EXPECT_FALSE(SetCurrentModelIndex(kModelCount));
    EXPECT_STREQ(GetCurrentModel()->name, "DelmoC");
}
