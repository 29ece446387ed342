#include "app/AppLocale.h"
#include "app/AppTitle.h"
#include "model/NormalRange.h"
#include "platform/DaoValue.h"
#include "platform/NumberText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QTranslator>
#include <gtest/gtest.h>

// After start-up a message box without its own caption carries the application's title,
// and Qt's standard buttons speak Chinese.
TEST(AppLocale, MessageBoxesCarryTheTitleAndChineseButtons)
{
    const QString before = QGuiApplication::applicationDisplayName();
    SetApplicationTitle();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), ApplicationName());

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
    const struct
    {
        const char *system;
        const char *expected;
    } cases[] = {{"C", "zh_CN"}, {"POSIX", "zh_CN"}, {"C.UTF-8", "zh_CN"}, {"de_DE", "de_DE"}, {"en_US", "en_US"},
                 {"zh_TW", "zh_TW"}};
    for (const auto &c : cases)
        EXPECT_EQ(OperatorLocale(QLocale(QString::fromLatin1(c.system))).name(), c.expected) << c.system;
}

// Under a C system locale (as these tests run) dates and Qt's texts read Chinese once the
// start-up has set the locale; numbers in files stay in the C locale.
TEST(AppLocale, UnderACSystemLocaleDatesAndQtTextsAreChinese)
{
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "the tests run under a chosen locale:" << QLocale::system().name().toStdString();
    const QLocale saved;
    InstallOperatorLocale();
    QTranslator *translator = InstallQtTranslation();
    ASSERT_NE(translator, nullptr);
    const QDate day(2026, 12, 17);
    EXPECT_EQ(VariantToText(DaoValue(day)), "2026/12/17");
    EXPECT_EQ(QLocale().toString(day, QLocale::LongFormat), "2026年12月17日星期四");
    EXPECT_EQ(VariantToText(DaoValue::currency(123456789)), "12345.6789");   // no grouping
    EXPECT_EQ(NumberText::format("%.2f", 2.5), "2.50");
    QMimeDatabase mimes;
    EXPECT_EQ(mimes.mimeTypeForName("inode/directory").comment(), "文件夹");
    EXPECT_FALSE(QLocale().formattedDataSize(10).contains("bytes")) << QLocale().formattedDataSize(10).toStdString();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(saved);
}
