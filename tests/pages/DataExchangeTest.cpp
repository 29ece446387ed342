// The exchange library of the service pages on real edits: what is read, what is refused
// with which message, and that a refused entry changes nothing stored.
#include "analyser/CPumpParams.h"
#include "pages/BlockExchange.h"
#include "pages/DataExchange.h"
#include "support/CScriptedPrompter.h"
#include "support/TestEnv.h"
#include "widgets/DialogButtons.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QLineEdit *addEdit(QWidget &dialog, int id, const QString &text = QString())
{
    auto *edit = new QLineEdit(text, &dialog);
    edit->setObjectName(ControlName(id));
    return edit;
}

} // namespace

// "%hu" reads the leading number; nothing readable and values that do not fit 16 bits are
// refused with "请输入一个有效的数字!" and the field keeps its value.
TEST(DataExchange, TextUShortTable)
{
    const struct
    {
        const char *text;
        bool ok;
        quint16 value;
    } cases[] = {
        {"", false, 7}, {"abc", false, 7}, {"12a", true, 12}, {" 40", true, 40},
        {"65535", true, 65535}, {"70000", false, 7}, {"-1", false, 7}, {"+5", true, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TestEnv::prompter().clear();
        QWidget dialog;
        addEdit(dialog, 1146, QString::fromLatin1(c.text));
        quint16 value = 7;
        CDataExchange dx(&dialog, true);
        DDX_TextUShort(dx, 1146, value);
        EXPECT_EQ(!dx.m_bFailed, c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(TestEnv::prompter().messages(),
                  c.ok ? QStringList() : QStringList{"请输入一个有效的数字!"});
    }
}

// The standard exchanges of the other widths, in the C locale, with their messages.
TEST(DataExchange, StandardExchanges)
{
    QWidget dialog;
    QLineEdit *edit = addEdit(dialog, 1000);
    const struct
    {
        const char *text;
        const char *message;   // empty: accepted
    } bytes[] = {{"255", ""}, {"300", "请输入一个介于 0 和 255 之间的整数。"}, {"-1", "请输入一个介于 0 和 255 之间的整数。"}, {"x", "请输入一个整数。"}},
      floats[] = {{"0.5", ""}, {"0,5", "请输入一个数字。"}, {"", "请输入一个数字。"}},
      shorts[] = {{"-32768", ""}, {"40000", "请输入一个整数。"}, {"12a", "请输入一个整数。"}};
    auto run = [&](const auto &table, auto field) {
        for (const auto &c : table) {
            SCOPED_TRACE(c.text);
            TestEnv::prompter().clear();
            edit->setText(QString::fromLatin1(c.text));
            CDataExchange dx(&dialog, true);
            DDX_Text(dx, 1000, field);
            EXPECT_EQ(dx.m_bFailed, *c.message != 0);
            EXPECT_EQ(TestEnv::prompter().messages(),
                      *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        }
    };
    run(bytes, quint8(0));
    run(floats, 0.0f);
    run(shorts, qint16(0));
}

// A float passes through the edit unchanged, whatever its digits.
TEST(DataExchange, FloatsRoundTrip)
{
    QWidget dialog;
    QLineEdit *edit = addEdit(dialog, 1253);
    for (float v : {4194304.0f, 0.3f, 0.46875f, 8000000.0f, 1.0e-7f, -2.5f}) {
        float field = v;
        CDataExchange out(&dialog, false);
        DDX_Text(out, 1253, field);
        field = 0;
        CDataExchange in(&dialog, true);
        DDX_Text(in, 1253, field);
        EXPECT_EQ(field, v) << edit->text().toStdString();
    }
    EXPECT_EQ(DataExchangeText::FloatText(0.3f), "0.3");
}

// A block exchange that meets a refused field stores none of the fields, not even those
// before it; the first refused field stops the exchange with one message.
TEST(DataExchange, RefusedBlockExchangeStoresNothing)
{
    QWidget dialog;
    addEdit(dialog, 1, QStringLiteral("111"));      // byte 22, accepted
    addEdit(dialog, 2, QStringLiteral("abc"));      // speed minimum, refused
    addEdit(dialog, 3, QStringLiteral("999"));
    addEdit(dialog, 4, QStringLiteral("1"));
    addEdit(dialog, 5, QStringLiteral("zzz"));      // would be refused too
    CPumpParams params;
    const QByteArray before = params.encode();
    TestEnv::prompter().clear();
    CDataExchange dx(&dialog, true);
    ExchangeBlock(dx, params, {{22, BlockField::I32, 1}, {12, BlockField::Speed, 2, 3, 4}, {59, BlockField::F32, 5}});
    EXPECT_TRUE(dx.m_bFailed);
    EXPECT_EQ(params.encode(), before);
    EXPECT_EQ(TestEnv::prompter().messages(), QStringList{"请输入一个有效的数字!"});

    // Fixed, the same exchange stores every field at its offset.
    dialog.findChild<QLineEdit *>(ControlName(2))->setText(QStringLiteral("12a"));
    dialog.findChild<QLineEdit *>(ControlName(5))->setText(QStringLiteral("0.25"));
    CDataExchange again(&dialog, true);
    ExchangeBlock(again, params, {{22, BlockField::I32, 1}, {12, BlockField::Speed, 2, 3, 4}, {59, BlockField::F32, 5}});
    EXPECT_FALSE(again.m_bFailed);
    EXPECT_EQ(params.needleWashFillSteps, 111);
    EXPECT_EQ(params.needleWashFillSpeed, (SpeedProfile{12, 999, 1}));
    EXPECT_EQ(params.aspirateUlPerStep, 0.25f);
}
