// Copy, cut, paste and delete in the designer, through the offscreen platform's clipboard.
#include "DesignerFixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

// Runs the view's edit commands on a document holding three selected objects, then checks the
// object list, the selection and the undo state. SetUp puts a, b and f at indices 0, 1 and 2 of
// doc.m_objects, and the tests count on that order. The document owns the objects and the members
// are plain pointers into it. The clipboard is shared by the whole process, so SetUp empties it
// before each test and no result depends on what ran earlier.
class DesignerClipboardTest : public DesignerFixture
{
protected:
    void SetUp() override
    {
        DesignerFixture::SetUp();
        QGuiApplication::clipboard()->clear();
        a = addRect(10, 10, 10, 10);
        b = addLine(30, 10, 50, 30);
        auto field = std::make_unique<CPTFieldValue>();
        field->SetItemName(QStringLiteral("红细胞压积"));
        field->SetBoundsXYWH(60, 10, 20, 5, 0);
        // The pointer is taken before the move, because the unique_ptr is null afterwards.
        f = field.get();
        doc.m_objects.push_back(std::move(field));
        doc.m_selection = {a, b, f};
    }
    CPTRect *a;
    CPTLine *b;
    CPTFieldValue *f;
};

TEST_F(DesignerClipboardTest, CopyThreePasteTwice)
{
    EXPECT_FALSE(view->CanPaste());
    view->OnEditCopy();
    EXPECT_TRUE(view->CanPaste());
    view->OnEditPaste();
    view->OnEditPaste();
    // Pasting appends: three originals plus two pastes of three give nine, the first paste at 3 to
    // 5 and the second at 6 to 8.
    ASSERT_EQ(doc.m_objects.size(), 9u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.m_objects[3 + i]->GetBounds(), doc.m_objects[i]->GetBounds());
        EXPECT_EQ(doc.m_objects[6 + i]->GetBounds(), doc.m_objects[i]->GetBounds());
        EXPECT_NE(doc.m_objects[6 + i].get(), doc.m_objects[3 + i].get());
    }
    EXPECT_EQ(doc.m_selection, (std::vector<CPTBase *>{doc.m_objects[6].get(), doc.m_objects[7].get(),
                                                       doc.m_objects[8].get()}));
    // Bindings travel with the objects.
    auto *pasted = dynamic_cast<CPTFieldValue *>(doc.m_objects[8].get());
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetItemName(), QStringLiteral("红细胞压积"));
    // A paste is one undo step however many objects it adds, so two undos return to three objects
    // and to the old selection.
    doc.OnEditUndo();
    doc.OnEditUndo();
    EXPECT_EQ(doc.m_objects.size(), 3u);
    EXPECT_EQ(doc.m_selection, (std::vector<CPTBase *>{a, b, f}));
}

TEST_F(DesignerClipboardTest, AChangeAfterTheCopyDoesNotReachThePaste)
{
    view->OnEditCopy();
    a->SetBoundsXYWH(100, 100, 1, 1, 0);
    a->SetFillColor(0x123456);
    view->OnEditPaste();
    // The clipboard holds the state at the time of copying, so the later move to (100, 100) and
    // the new fill colour stay with the original.
    EXPECT_EQ(doc.m_objects[3]->GetBounds(), QRectF(10, 10, 10, 10));
    EXPECT_EQ(doc.m_objects[3]->GetFillColor(), 0x00FFFFFFu);
}

TEST_F(DesignerClipboardTest, CutUndoThenPaste)
{
    doc.m_selection = {b};
    view->OnEditCut();
    ASSERT_EQ(doc.m_objects.size(), 2u);
    EXPECT_FALSE(view->CanEditSelection());
    doc.OnEditUndo();
    ASSERT_EQ(doc.m_objects.size(), 3u);
    // Undo puts back the very object that was cut, at its old index, so b is still a valid pointer
    // below.
    EXPECT_EQ(doc.m_objects[1].get(), b);
    view->OnEditPaste();
    ASSERT_EQ(doc.m_objects.size(), 4u);
    EXPECT_EQ(doc.m_objects[3]->GetBounds(), b->GetBounds());
}

TEST_F(DesignerClipboardTest, EnablingFollowsSelectionAndClipboard)
{
    doc.m_selection.clear();
    EXPECT_FALSE(view->CanEditSelection());
    view->OnEditCopy();
    view->OnEditCut();
    view->OnEditClear();
    // With an empty selection the three commands leave the objects, the undo stack and the
    // clipboard untouched.
    EXPECT_EQ(doc.m_objects.size(), 3u);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(view->CanPaste());
    doc.m_selection = {a};
    view->OnEditCopy();
    doc.m_selection.clear();
    EXPECT_TRUE(view->CanPaste());
}

TEST_F(DesignerClipboardTest, GarbageOnTheClipboardAddsNothing)
{
    for (const QByteArray &garbage : {QByteArray("\x05\x00\xff\xff\x01\x00\x07\x00CPTRect", 13),
                                      QByteArray("\x01\x00\xff\xff\x01\x00\x06\x00CWhat1", 14),
                                      QByteArray()}) {
        auto *data = new QMimeData;
        data->setData(PTClipboard::kMimeType, garbage);
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        TestEnv::prompter().clear();
        view->OnEditPaste();
        EXPECT_EQ(doc.m_objects.size(), 3u);
        EXPECT_FALSE(doc.CanUndo());
        EXPECT_FALSE(doc.CanRedo());
        EXPECT_EQ(TestEnv::prompter().messages().size(), 1);
    }
}

TEST_F(DesignerClipboardTest, PayloadIsTheObjectListOfASavedFile)
{
    // All three objects are selected in document order, so the payload covers the whole list and
    // can be compared with the saved one.
    view->OnEditCopy();
    const QByteArray payload = QGuiApplication::clipboard()->mimeData()->data(PTClipboard::kMimeType);
    QTemporaryDir dir;
    ASSERT_TRUE(doc.OnSaveDocument(dir.filePath("t.ptp")));
    QFile file(dir.filePath("t.ptp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // After the 260-byte header and 16 bytes of page settings; numbering starts at 1 in both.
    EXPECT_EQ(saved.mid(276, payload.size()), payload);
}
