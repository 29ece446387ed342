/*
 * Checks that an empty title argument puts the model's name directly before the application name,
 * that a given title replaces both, and that a real window carries the result.
 */
#include "app/AppTitle.h"
#include "model/ModelTable.h"

#include <QMainWindow>
#include <QWindow>
#include <gtest/gtest.h>

TEST(AppTitle, ModelNameRunsStraightIntoTheApplicationName)
{
    struct Case { const char *titleArgument; int row; const char *title; };
    const Case cases[] = {
        {"", 4, "BexanVarnel自动血流变平台"},
        {"", 0, "AvrelVarnel自动血流变平台"},
        {"", 17, "DelmoCVarnel自动血流变平台"},
        {"检验科 1号机", 17, "检验科 1号机"},   // "/Title" replaces the whole title
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComposeWindowTitle(QString::fromUtf8(c.titleArgument), ModelTable[c.row]),
                  QString::fromUtf8(c.title));
}

TEST(AppTitle, MainWindowShowsTheComposedTitle)
{
    QMainWindow window;
    window.setWindowTitle(ComposeWindowTitle(QString(), ModelTable[kInitialModel]));
    window.show();
    // A top-level widget has no QWindow until its native window is created, which show() does
    // above.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("BexanVarnel自动血流变平台"));
}
