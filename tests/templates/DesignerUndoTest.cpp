// Undo and redo of the designer's changes, and the modified flag.
#include "DesignerFixture.h"

#include <QTemporaryDir>

namespace {

// Moves every selected object by dx millimetres as one undo step.
void Nudge(CPTDoc &doc, float dx)
{
    doc.PushUndo(new CPTUndoPos(&doc));
    for (CPTBase *o : doc.m_selection)
        o->SetBounds(o->GetBounds().translated(dx, 0), 0);
}

} // namespace

class DesignerUndoTest : public DesignerFixture
{
protected:
    void SetUp() override
    {
        DesignerFixture::SetUp();
        a = addRect(10, 10, 10, 10);
        b = addRect(30, 10, 10, 10);
        c = addRect(50, 10, 10, 10);
        doc.m_selection = {a};
    }
    CPTRect *a, *b, *c;
};

TEST_F(DesignerUndoTest, UndoToTheLoadedStateClearsTheFlag)
{
    doc.SetModifiedFlag(false);
    Nudge(doc, 5);
    doc.PushUndo(new CPTUndoBrush(&doc));
    a->SetFillColor(0x0000FF);
    EXPECT_TRUE(doc.IsModified());
    doc.OnEditUndo();
    doc.OnEditUndo();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(a->GetBounds(), QRectF(10, 10, 10, 10));
    EXPECT_EQ(a->GetFillColor(), 0x00FFFFFFu);
    doc.OnEditRedo();
    doc.OnEditRedo();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(a->GetBounds(), QRectF(15, 10, 10, 10));
    EXPECT_EQ(a->GetFillColor(), 0x0000FFu);
    // A change after an undo drops the redo stack.
    doc.OnEditUndo();
    EXPECT_TRUE(doc.CanRedo());
    Nudge(doc, 1);
    EXPECT_FALSE(doc.CanRedo());
    doc.PushUndo(nullptr);
    EXPECT_EQ(doc.UndoDepth(), 2);
}

TEST_F(DesignerUndoTest, SavingMarksTheStateThatUndoAndRedoReturnTo)
{
    QTemporaryDir dir;
    for (int i = 0; i < 3; ++i)
        Nudge(doc, 1);
    ASSERT_TRUE(doc.OnSaveDocument(dir.filePath("a.ptp")));
    EXPECT_FALSE(doc.IsModified());
    doc.OnEditUndo();
    EXPECT_TRUE(doc.IsModified());
    doc.OnEditRedo();
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(DesignerUndoTest, ASavedStateThatWasDroppedNeverClearsTheFlagAgain)
{
    QTemporaryDir dir;
    Nudge(doc, 1);
    Nudge(doc, 1);
    ASSERT_TRUE(doc.OnSaveDocument(dir.filePath("a.ptp")));
    doc.OnEditUndo();   // the saved record goes to the redo stack
    Nudge(doc, 7);      // and is deleted
    doc.OnEditUndo();   // back to the depth of the save, but not to the saved template
    EXPECT_EQ(doc.UndoDepth(), 1);
    EXPECT_TRUE(doc.IsModified());
    doc.OnEditRedo();
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DesignerUndoTest, RedoChangesTheObjectsTheRecordWasTakenFrom)
{
    Nudge(doc, 5);   // moves a
    doc.OnEditUndo();
    doc.m_selection = {b};
    doc.OnEditRedo();
    EXPECT_EQ(a->GetBounds(), QRectF(15, 10, 10, 10));
    EXPECT_EQ(b->GetBounds(), QRectF(30, 10, 10, 10));
    // The selection swap stays: redo selects what the undo left selected.
    EXPECT_EQ(doc.m_selection, std::vector<CPTBase *>{a});

    doc.m_selection = {a};
    doc.PushUndo(new CPTUndoFont(&doc));
    a->SetBold(true);
    doc.OnEditUndo();
    doc.m_selection = {c};
    doc.OnEditRedo();
    EXPECT_TRUE(a->IsBold());
    EXPECT_FALSE(c->IsBold());
}

TEST_F(DesignerUndoTest, DeleteAndUndoRestoreTheDrawingOrderAndSelection)
{
    doc.m_selection = {c, a};
    view->OnEditClear();
    ASSERT_EQ(doc.m_objects.size(), 1u);
    EXPECT_TRUE(doc.m_selection.empty());
    doc.OnEditUndo();
    ASSERT_EQ(doc.m_objects.size(), 3u);
    EXPECT_EQ(doc.m_objects[0].get(), a);
    EXPECT_EQ(doc.m_objects[1].get(), b);
    EXPECT_EQ(doc.m_objects[2].get(), c);
    EXPECT_EQ(doc.m_selection, (std::vector<CPTBase *>{c, a}));
    doc.m_selection = {b};
    doc.OnEditRedo();
    ASSERT_EQ(doc.m_objects.size(), 1u);
    EXPECT_EQ(doc.m_objects[0].get(), b);
    // The selection of the undo's time, which names only objects still there.
    EXPECT_TRUE(doc.m_selection.empty());
}

TEST_F(DesignerUndoTest, UndoOfAGroupRemovesExactlyItsObjects)
{
    PTObjectList group;
    CreateResultItemObjects(group, QStringLiteral("血沉"), 20, 30);
    CreateViscObjects(group, QStringLiteral("全血粘度1"), 20, 40);
    std::vector<CPTBase *> added;
    for (auto &o : group)
        added.push_back(o.get());
    const size_t groupSize = added.size();
    ASSERT_GE(groupSize, 4u);
    doc.PushUndo(new CPTUndoPaste(&doc, added));
    for (auto &o : group)
        doc.m_objects.push_back(std::move(o));
    doc.m_selection = added;
    doc.OnEditUndo();
    ASSERT_EQ(doc.m_objects.size(), 3u);
    EXPECT_EQ(doc.m_objects[2].get(), c);
    EXPECT_EQ(doc.m_selection, std::vector<CPTBase *>{a});
    doc.OnEditRedo();
    EXPECT_EQ(doc.m_objects.size(), 3 + groupSize);
    EXPECT_EQ(doc.m_selection, added);
}

TEST_F(DesignerUndoTest, ClosingWithRecordsOnBothStacksFreesEveryObject)
{
    // Objects only records own: deleted (undo stack) and pasted then undone (redo stack).
    auto d = std::make_unique<CPTDoc>();
    auto line = std::make_unique<CPTLine>();
    d->m_objects.push_back(std::make_unique<CPTRect>());
    d->m_selection = {d->m_objects[0].get()};
    auto *clear = new CPTUndoClear(d.get());
    d->PushUndo(clear);
    clear->Apply();
    d->PushUndo(new CPTUndoPaste(d.get(), {line.get()}));
    d->m_objects.push_back(std::move(line));
    d->OnEditUndo();
    EXPECT_TRUE(d->CanUndo());
    EXPECT_TRUE(d->CanRedo());
    EXPECT_TRUE(d->m_objects.empty());
    d.reset();   // under ASan: no leak and no double free
}
