/*
 * Checks the language the operator sees: the application title, Qt's translated buttons, the
 * locale chosen from the system's, and the file dialogs shown under it. The display name, the
 * installed translator and the default QLocale belong to the whole process, so a test that changes
 * them puts them back at its end for the tests that follow. Two tests expect Chinese texts that
 * appear only when the system locale is C, and skip themselves otherwise. In both, the operator
 * locale is installed before Qt's translation.
 */
#include "app/AppLocale.h"
#include "app/AppTitle.h"
#include "model/NormalRange.h"
#include "platform/DaoValue.h"
#include "platform/NumberText.h"
#include "platformgui/FileDialogs.h"
#include "support/RenderingPath.h"
#include "support/ScreenSize.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

// After start-up a message box without its own caption carries the application's title,
// and Qt's standard buttons speak Chinese.
TEST(AppLocale, MessageBoxesCarryTheTitleAndChineseButtons)
{
    const QString before = QGuiApplication::applicationDisplayName();
    SetApplicationTitle();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), ApplicationName());

    // Installed before the box exists, so that its buttons get their translated texts when they
    // are made.
    QTranslator *translator = InstallQtTranslation();
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    // "是(&Y)" and "否(&N)": the mnemonic stays with the letter.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")))
        << box.button(QMessageBox::No)->text().toStdString();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QGuiApplication::setApplicationDisplayName(before);
}

// Where no locale is chosen (C, POSIX) operators get the Chinese locale; a chosen one stays.
TEST(AppLocale, NoChosenLocaleMeansChineseAndAChosenOneIsKept)
{
    // "C.UTF-8" also counts as no choice. zh_TW shows that a chosen Chinese locale is kept as
    // well, not replaced by zh_CN.
    const struct
    {
        const char *system;
        const char *expected;
    } cases[] = {{"C", "zh_CN"}, {"POSIX", "zh_CN"}, {"C.UTF-8", "zh_CN"}, {"de_DE", "de_DE"}, {"en_US", "en_US"},
                 {"zh_TW", "zh_TW"}};
    // OperatorLocale takes the system locale as an argument, so all cases run without touching the
    // environment.
    for (const auto &c : cases)
        EXPECT_EQ(OperatorLocale(QLocale(QString::fromLatin1(c.system))).name(), c.expected) << c.system;
}

// Under a C system locale (as these tests run) dates and Qt's texts read Chinese once the
// start-up has set the locale; numbers in files stay in the C locale.
TEST(AppLocale, UnderACSystemLocaleDatesAndQtTextsAreChinese)
{
    // InstallOperatorLocale keeps a chosen locale, and the Chinese texts below would then not
    // appear.
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "the tests run under a chosen locale:" << QLocale::system().name().toStdString();
    // A default-constructed QLocale is a copy of the current default, kept here to be restored at
    // the end.
    const QLocale saved;
    InstallOperatorLocale();
    QTranslator *translator = InstallQtTranslation();
    ASSERT_NE(translator, nullptr);
    const QDate day(2026, 12, 17);
    EXPECT_EQ(VariantToText(DaoValue(day)), "2026/12/17");
    EXPECT_EQ(QLocale().toString(day, QLocale::LongFormat), "2026年12月17日星期四");
    // The currency value counts ten-thousandths: 123456789 stands for 12345.6789.
    EXPECT_EQ(VariantToText(DaoValue::currency(123456789)), "12345.6789");   // no grouping
    EXPECT_EQ(NumberText::format("%.2f", 2.5), "2.50");
    // The description of a MIME type follows the default QLocale, so this shows that the installed
    // locale reaches Qt's own lookups.
    QMimeDatabase mimes;
    EXPECT_EQ(mimes.mimeTypeForName("inode/directory").comment(), "文件夹");
    EXPECT_FALSE(QLocale().formattedDataSize(10).contains("bytes")) << QLocale().formattedDataSize(10).toStdString();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(saved);
}

// On a 1400x900 screen under a C system locale, the program's open and save dialogs speak
// the program's language: folder kinds, file sizes and dates in its locale, Qt's texts
// translated, nothing of "Folder", "KiB" or English month names.
TEST(AppLocale, FileDialogsFollowTheProgramsLocale)
{
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "the tests run under a chosen locale:" << QLocale::system().name().toStdString();
    // This comes before any locale is changed, so the early return has nothing to restore.
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    const QLocale saved;
    InstallOperatorLocale();
    QTranslator *translator = InstallQtTranslation();
    ASSERT_NE(translator, nullptr);

    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("模板")));
    QFile file(folder.filePath(QStringLiteral("常规.ptp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The size is picked for its text: 123456 / 1024 is 120.5625, shown as 120.56 kB.
    file.write(QByteArray(123456, 'x'));
    const QDateTime modified(QDate(2026, 12, 18), QTime(9, 5));
    // QFile can set a file time only while the file is open, so this has to come before close(),
    // and after the write, which would change the time again.
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    for (FileDialogs::Kind kind : {FileDialogs::Kind::Open, FileDialogs::Kind::Save}) {
        const auto dialog = FileDialogs::Make(kind, nullptr, QStringLiteral("打开"), folder.path(),
                                              QStringLiteral("模板文件 (*.ptp);;所有文件 (*)"));
        // Only the detail view has the size, kind and date columns that are checked below.
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // This is the object name inside Qt's own dialog. A native dialog would have no such
        // child, and the test would stop here.
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        // The folder's rows arrive from the model's worker thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) == 2; }, 5000));
        // Gathers the headers, cells and widget texts for one search for leftover English.
        QStringList texts;
        for (int column = 0; column < model->columnCount(root); ++column)
            texts << model->headerData(column, Qt::Horizontal).toString();
        QMap<QString, QStringList> rows;
        for (int row = 0; row < model->rowCount(root); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(root); ++column)
                cells << model->index(row, column, root).data().toString();
            // Keyed by the name in column 0, so the checks do not depend on the sort order.
            // Columns 1, 2 and 3 hold size, kind and date.
            rows.insert(cells.value(0), cells);
            texts << cells;
        }
        for (QWidget *widget : dialog->findChildren<QWidget *>()) {
            if (auto *label = qobject_cast<QLabel *>(widget))
                texts << label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                texts << button->text() << button->toolTip();
            else if (auto *combo = qobject_cast<QComboBox *>(widget))
                texts << combo->currentText();
        }
        // The bar keeps the end of one text and the start of the next from forming a listed word
        // together.
        const QString all = texts.join(QLatin1Char('|'));
        // "Dec" can catch an English month name because the file is dated in December.
        for (const char *english : {"Folder", "KiB", "Dec", "bytes", "Look in", "File name", "Files of type", "Date Modified"})
            EXPECT_FALSE(all.contains(QLatin1String(english))) << english << " in " << all.toStdString();
        EXPECT_EQ(rows.value(QStringLiteral("模板")).value(2), QStringLiteral("文件夹")) << all.toStdString();
        EXPECT_EQ(rows.value(QStringLiteral("常规.ptp")).value(1), QStringLiteral("120.56 kB"));
        EXPECT_EQ(rows.value(QStringLiteral("常规.ptp")).value(3), QStringLiteral("2026/12/18 09:05"));
        // Each detail whole in its column.
        for (const QStringList &cells : rows) {
            // Starts at 1: the name column is left out of the width check.
            for (int column = 1; column < cells.size(); ++column)
                EXPECT_LE(view->fontMetrics().horizontalAdvance(cells[column]), view->header()->sectionSize(column))
                    << cells[column].toStdString();
        }
        if (kind == FileDialogs::Kind::Open)
            EXPECT_TRUE(SaveRendering(*dialog, QStringLiteral("file-dialog-c-locale")));
        dialog->close();
    }
    // Each dialog was destroyed at the end of its loop pass, so none is left using the translator
    // when it is deleted.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(saved);
}
