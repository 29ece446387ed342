// Page setup (dialog 163) and the text dialog (162).
#include "DesignerFixture.h"
#include "support/CScriptedPrompter.h"
#include "support/RenderingPath.h"
#include "templates/CPTPaperDlg.h"
#include "templates/CPTTextEditDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Drives the page setup and text dialogs as an operator would, but without a modal loop. Control
// finds a widget by its numeric id, which serves as its object name, and RunWith shows a dialog,
// lets a script change it and clicks OK. A result of -1 from RunWith means that the dialog refused
// to close, which tells refused input from accepted input. The page setup tests hand RunWith to
// the view as its dialog runner, then read the outcome from the document.
template <class T> T *Control(QWidget &dialog, int id)
{
    return dialog.findChild<T *>(QString::number(id));
}

// Runs a dialog: shown, changed by the script, then OK pressed; gives the result.
int RunWith(QDialog &dialog, const std::function<void(QDialog &)> &script)
{
    // show() returns at once where exec() would block, so the script and the click on OK can
    // follow in the same call.
    dialog.show();
    script(dialog);
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    // QDialog gives 0 for rejected and 1 for accepted, so -1 cannot be mistaken for either.
    const int result = dialog.isVisible() ? -1 : dialog.result();
    dialog.hide();
    return result;
}

} // namespace

using DesignerDialogsTest = DesignerFixture;

TEST_F(DesignerDialogsTest, CustomPaperOpensWithItsOwnSize)
{
    CPTPaperDlg dialog;
    dialog.m_paperSize = 0;
    dialog.m_paperWidth = 1003;
    dialog.m_paperLength = 500;
    dialog.show();
    EXPECT_TRUE(Control<QRadioButton>(dialog, CPTPaperDlg::IDC_CUSTOM)->isChecked());
    EXPECT_FALSE(Control<QComboBox>(dialog, CPTPaperDlg::IDC_PAPER)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(dialog, CPTPaperDlg::IDC_WIDTH)->isEnabled());
    // The members hold tenths of a millimetre while the fields show millimetres: 1003 becomes
    // 100.3, and 500 becomes 50 without a decimal.
    EXPECT_EQ(Control<QLineEdit>(dialog, CPTPaperDlg::IDC_WIDTH)->text(), QStringLiteral("100.3"));
    EXPECT_EQ(Control<QLineEdit>(dialog, CPTPaperDlg::IDC_LENGTH)->text(), QStringLiteral("50"));
    // Orientation 1 shows portrait.
    EXPECT_TRUE(Control<QRadioButton>(dialog, CPTPaperDlg::IDC_PORTRAIT)->isChecked());
}

TEST_F(DesignerDialogsTest, A3LandscapeAndUndoOfThePageSetup)
{
    view->OnFilePageSetup([](QDialog &d) {
        return RunWith(d, [](QDialog &dialog) {
            auto *combo = Control<QComboBox>(dialog, CPTPaperDlg::IDC_PAPER);
            combo->setCurrentIndex(2);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the signal is sent by hand.
            emit combo->activated(2);
            Control<QRadioButton>(dialog, CPTPaperDlg::IDC_LANDSCAPE)->click();
            auto &paper = static_cast<CPTPaperDlg &>(dialog);
            const QRectF page = paper.PreviewPage();
            EXPECT_GT(page.width(), page.height());
            QImage image(dialog.size(), QImage::Format_ARGB32);
            dialog.render(&image);
            image.save(RenderingPath("designer-page-setup.png"));
        });
    });
    // The landscape page has the sides of A3 exchanged, 420 x 297. Undo brings back size,
    // orientation and both page sides together, to portrait 210 x 297.
    EXPECT_EQ(doc.m_paperSize, 8);
    EXPECT_EQ(doc.m_orientation, 2);
    EXPECT_FLOAT_EQ(doc.m_pageWidth, 420);
    EXPECT_FLOAT_EQ(doc.m_pageHeight, 297);
    EXPECT_TRUE(doc.IsModified());
    doc.OnEditUndo();
    EXPECT_EQ(doc.m_paperSize, 9);
    EXPECT_EQ(doc.m_orientation, 1);
    EXPECT_FLOAT_EQ(doc.m_pageWidth, 210);
    EXPECT_FLOAT_EQ(doc.m_pageHeight, 297);
    doc.OnEditRedo();
    EXPECT_FLOAT_EQ(doc.m_pageWidth, 420);
}

TEST_F(DesignerDialogsTest, CustomSizesAreCheckedNotClamped)
{
    // width typed, accepted, stored width
    const std::tuple<const char *, bool, int> table[] = {
        {"3000", true, 30000}, {"100.26", true, 1003}, {"0.5", false, 0}, {"3001", false, 0}, {"abc", false, 0}};
    // Widths are stored in tenths, rounded to the nearest: 100.26 mm is 1002.6 tenths and becomes
    // 1003. 3000 is the largest width taken, and 3001 is refused rather than reduced to it.
    for (auto [text, accepted, stored] : table) {
        CPTPaperDlg dialog;
        // The prompter is shared by the rows, so it is emptied to count the messages of this row
        // alone.
        TestEnv::prompter().clear();
        const int result = RunWith(dialog, [text](QDialog &d) {
            Control<QRadioButton>(d, CPTPaperDlg::IDC_CUSTOM)->click();
            Control<QLineEdit>(d, CPTPaperDlg::IDC_WIDTH)->setText(QString::fromLatin1(text));
            Control<QLineEdit>(d, CPTPaperDlg::IDC_LENGTH)->setText(QStringLiteral("50"));
        });
        if (accepted) {
            EXPECT_EQ(result, QDialog::Accepted) << text;
            EXPECT_EQ(dialog.m_paperSize, 0);
            EXPECT_EQ(dialog.m_paperWidth, stored) << text;
            EXPECT_EQ(dialog.m_paperLength, 500);
            EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
        } else {
            EXPECT_EQ(result, -1) << text;   // still open
            EXPECT_EQ(TestEnv::prompter().messages().size(), 1) << text;
        }
    }
}

TEST_F(DesignerDialogsTest, CustomPageOfAHundredPointThreeMillimetres)
{
    view->OnFilePageSetup([](QDialog &d) {
        return RunWith(d, [](QDialog &dialog) {
            Control<QRadioButton>(dialog, CPTPaperDlg::IDC_CUSTOM)->click();
            Control<QLineEdit>(dialog, CPTPaperDlg::IDC_WIDTH)->setText(QStringLiteral("100.26"));
            Control<QLineEdit>(dialog, CPTPaperDlg::IDC_LENGTH)->setText(QStringLiteral("50"));
        });
    });
    EXPECT_EQ(doc.m_paperWidth, 1003);
    EXPECT_EQ(doc.m_paperLength, 500);
    // The page takes its width from the rounded 1003 tenths, not from the 100.26 typed. The
    // tolerance allows for 100.3 having no exact binary value.
    EXPECT_NEAR(doc.m_pageWidth, 100.3, 1e-4);
    EXPECT_NEAR(doc.m_pageHeight, 50, 1e-4);
}

TEST_F(DesignerDialogsTest, TextDialogKeys)
{
    CPTTextEditDlg dialog;
    dialog.m_strText = QStringLiteral("第一行\n第二行");
    ASSERT_TRUE(WidgetInput::ShowActive(&dialog));
    auto *edit = Control<QPlainTextEdit>(dialog, CPTTextEditDlg::IDC_TEXT);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("第一行\n第二行"));
    QImage image(dialog.size(), QImage::Format_ARGB32);
    dialog.render(&image);
    image.save(RenderingPath("designer-text-dialog.png"));
    // The x typed below has to land after the second line, wherever the dialog left the cursor.
    edit->moveCursor(QTextCursor::End);
    // Ctrl+Enter breaks the line and leaves the dialog open, while Enter alone accepts it. The
    // expected text therefore has one new line break, not two.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_strText, QStringLiteral("第一行\n第二行\nx"));
}
