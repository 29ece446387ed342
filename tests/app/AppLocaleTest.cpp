#include "app/AppLocale.h"
#include "app/AppTitle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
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
