/*
 * Checks how the input dialog turns text into a value of the type its QVariant already holds. Each
 * table case opens a fresh dialog on a copy of the start value and compares acceptance, the value,
 * its type and the message shown; a refused entry must leave the value unchanged.
 */
#include "widgets/CInputDlg.h"

#include "support/CScriptedPrompter.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QLocale>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Types the text and presses OK: whether the dialog accepted, and the holder after it.
std::pair<bool, QVariant> Enter(const QVariant &start, const QString &text)
{
    QVariant value = start;
    CInputDlg dlg(&value, QStringLiteral("请输入一个值:"));
    dlg.valueEdit()->setText(text);
    // A refused accept leaves the result at QDialog's initial Rejected, so the caller can tell it
    // from success.
    dlg.accept();
    return {dlg.result() == QDialog::Accepted, value};
}

} // namespace

TEST(CInputDlg, TypedValuesAreParsedInTheCLocale)
{
    // The operator's locale writes a decimal comma; the dialog still reads C numbers.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    struct Case
    {
        QVariant start;
        const char *text;
        bool accepted;
        QVariant result;
        const char *message;
    };
    // Limits decide several rows: 40000 exceeds a short's 32767, 4000000000 fits an unsigned int
    // but not an int, and 1e40 is past float's largest value of about 3.4e38.
    const Case cases[] = {
        {QVariant::fromValue(0), "abc", false, QVariant::fromValue(0), "请输入一个整数。"},
        {QVariant::fromValue(0), " 42 ", true, QVariant::fromValue(42), nullptr},
        {QVariant::fromValue(short(0)), "40000", false, QVariant::fromValue(short(0)), "请输入一个整数。"},
        {QVariant::fromValue(short(0)), "-7", true, QVariant::fromValue(short(-7)), nullptr},
        {QVariant::fromValue(0u), "-1", false, QVariant::fromValue(0u), "请输入一个正整数。"},
        {QVariant::fromValue(0u), "4000000000", true, QVariant::fromValue(4000000000u), nullptr},
        {QVariant::fromValue(0.0f), "1.5", true, QVariant::fromValue(1.5f), nullptr},
        {QVariant::fromValue(0.0f), "1,5", false, QVariant::fromValue(0.0f), "请输入一个数字。"},
        {QVariant::fromValue(0.0f), "1e40", false, QVariant::fromValue(0.0f), "请输入一个数字。"},
        {QVariant::fromValue(0.0), "nan", false, QVariant::fromValue(0.0), "请输入一个数字。"},
        {QVariant::fromValue(0.0), "2.25", true, QVariant::fromValue(2.25), nullptr},
        {QVariant(QStringLiteral("x")), "any text", true, QVariant(QStringLiteral("any text")), nullptr},
    };
    for (const Case &c : cases) {
        // The prompter is shared between cases, so earlier messages must go before this case's are
        // compared.
        TestEnv::prompter().clear();
        const auto [accepted, value] = Enter(c.start, c.text);
        EXPECT_EQ(accepted, c.accepted) << c.text;
        EXPECT_EQ(value, c.result) << c.text;
        // QVariant compares numbers across types, so an int 42 would equal a short 42; the type
        // needs its own check.
        EXPECT_EQ(value.metaType(), c.start.metaType()) << c.text;
        EXPECT_EQ(TestEnv::prompter().messages(), c.message ? QStringList{c.message} : QStringList()) << c.text;
    }
    // The default locale is process-wide and would otherwise reach later tests.
    QLocale::setDefault(saved);
}

TEST(CInputDlg, StartsWithTheValueAndCancelKeepsIt)
{
    QVariant value = QVariant::fromValue(20);
    CInputDlg dlg(&value, QStringLiteral("请输入强力维护时的浸泡时间(分钟):"));
    EXPECT_EQ(dlg.valueEdit()->text(), "20");
    EXPECT_EQ(dlg.windowTitle(), "输入");
    dlg.valueEdit()->setText("30");
    dlg.reject();
    EXPECT_EQ(value, QVariant::fromValue(20));

    // Widened to double, 0.1f is about 0.10000000149, so the text must be made at float precision.
    QVariant real = QVariant::fromValue(0.1f);
    EXPECT_EQ(CInputDlg(&real, QString()).valueEdit()->text(), "0.1");
}
