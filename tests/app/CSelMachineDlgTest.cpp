/*
 * Drives the model selection dialog through its real widgets and checks what a caller gets back,
 * the dialog result and nSelected. A subclass collects the no-selection message in a list, so a
 * refused OK can be checked without a box waiting for an answer. The tests cover the list
 * contents, OK with and without a choice, the double click and both ways of cancelling. Those that
 * close the dialog call show() first, because going from visible to hidden is how they see that it
 * closed.
 */
#include "app/CSelMachineDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Records the operator messages instead of opening a box.
class ScriptedSelMachineDlg : public CSelMachineDlg
{
public:
    using CSelMachineDlg::CSelMachineDlg;
    QStringList messages;

protected:
    void showNoSelectionMessage(const QString &text) override { messages << text; }
};

void sendMouse(QWidget *target, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void doubleClick(QListWidget *list, int row)
{
    // An item view gets its mouse input on the viewport, and visualItemRect() is in viewport
    // coordinates, so events sent to the list itself would miss the row.
    QWidget *viewport = list->viewport();
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // The full sequence of a real double click: the second press arrives as MouseButtonDblClick,
    // between two releases.
    sendMouse(viewport, QEvent::MouseButtonPress, at);
    sendMouse(viewport, QEvent::MouseButtonRelease, at);
    sendMouse(viewport, QEvent::MouseButtonDblClick, at);
    sendMouse(viewport, QEvent::MouseButtonRelease, at);
}

QPushButton *button(const CSelMachineDlg &dlg, const QString &text)
{
    for (QPushButton *b : dlg.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(CSelMachineDlg, ListsTheModelsInTableOrderWithCaptions)
{
    ScriptedSelMachineDlg dlg(6);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选择机型"));
    EXPECT_NE(button(dlg, QStringLiteral("确定")), nullptr);
    EXPECT_NE(button(dlg, QStringLiteral("取消")), nullptr);

    QListWidget *list = dlg.listBox();
    ASSERT_EQ(list->count(), kModelCount);
    for (int row = 0; row < kModelCount; ++row) {
        EXPECT_EQ(list->item(row)->text(), QString::fromLatin1(ModelTable[row].name));
        EXPECT_EQ(list->item(row)->data(Qt::UserRole).toInt(), row);
    }
    // The constructor argument is a table index: 6 preselects the row whose name is "BexanPlus".
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(), QStringLiteral("BexanPlus"));
}

TEST(CSelMachineDlg, OkWithoutChoiceKeepsTheDialogOpen)
{
    ScriptedSelMachineDlg dlg(-1);
    dlg.show();
    EXPECT_TRUE(dlg.listBox()->selectedItems().isEmpty());

    button(dlg, QStringLiteral("确定"))->click();
    EXPECT_TRUE(dlg.isVisible());
    // Rejected is also the result of a dialog that has not ended, so together with isVisible()
    // this shows that OK was refused.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.nSelected, -1);
    EXPECT_EQ(dlg.messages, QStringList{QStringLiteral("请选择一个机型.")});

    dlg.listBox()->setCurrentRow(9);
    button(dlg, QStringLiteral("确定"))->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.nSelected, 9);
}

TEST(CSelMachineDlg, DoubleClickActsAsOk)
{
    ScriptedSelMachineDlg dlg(-1);
    dlg.show();
    doubleClick(dlg.listBox(), 17);   // "DelmoC"
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.nSelected, 17);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST(CSelMachineDlg, CancelAndEscapeLeaveTheChoiceUnchanged)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        ScriptedSelMachineDlg dlg(4);
        dlg.show();
        // Row 12 is chosen but not confirmed, so nSelected must keep the 4 given to the
        // constructor.
        dlg.listBox()->setCurrentRow(12);
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &key);
        } else {
            button(dlg, QStringLiteral("取消"))->click();
        }
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.nSelected, 4);
    }
}
