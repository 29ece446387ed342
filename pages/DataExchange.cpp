/*
 * Moves values between a dialog's controls and the caller's variables, in the one direction the
 * exchange object was built with. The DDX functions look their control up by id and leave the
 * variable alone when it is missing. Most numbers go through ExchangeTyped, while DDX_TextUShort
 * has its own, looser scanner. A DDV check belongs right after the DDX call of the same id, since
 * it tests the value already stored and blames that control. They share m_bFailed, which Fail sets
 * and nothing here clears, so another attempt needs a new CDataExchange.
 */
#include "pages/DataExchange.h"

#include "platform/CPrompter.h"
#include "widgets/CInputDlg.h"
#include "widgets/DialogButtons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVariant>
#include <charconv>
#include <cmath>

namespace DataExchangeText {

const QString kUShortMessage = QStringLiteral("请输入一个有效的数字!");

// Text after the digits is ignored: "  +120abc" gives 120. On refusal *value is left as it was.
bool ScanUShort(const QString &text, quint16 *value)
{
    // As "%hu" reads: blanks, an optional sign, then the longest run of digits.
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    qint64 number = 0;
    int digits = 0;
    while (i < n && text.at(i) >= u'0' && text.at(i) <= u'9') {
        number = number * 10 + (text.at(i++).unicode() - u'0');
        ++digits;
        // Tested after each digit, so number stays below 655360 and a long run of digits cannot
        // overflow it either.
        if (number > 65535)
            return false;   // no wrap into another speed
    }
    // "-0" passes as 0, but "-5" is refused rather than wrapped to 65531.
    if (digits == 0 || (negative && number != 0))
        return false;
    *value = quint16(number);
    return true;
}

QString FloatText(float value)
{
    // Whole numbers in full ("8000000", never "8e+06"); others in the fewest digits that
    // read back to the same value.
    char buffer[64];
    const bool whole = std::isfinite(value) && value == std::trunc(value);
    // The longest whole float has 39 digits and a sign, which fits the buffer. to_chars ignores
    // the locale, so the decimal sign is a point.
    const auto [end, error] = whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                    : std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length has to come from end.
    return error == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QString();
}

QString RangeMessage(int low, int high)
{
    return QStringLiteral("请输入一个介于 %1 和 %2 之间的整数。").arg(low).arg(high);
}

// The limits go through FloatText, so they read as the same numbers would in an edit: 0.1, not
// 0.100000001.
QString FloatRangeMessage(float low, float high)
{
    return QStringLiteral("请输入一个介于 %1 和 %2 之间的数。").arg(FloatText(low), FloatText(high));
}

} // namespace DataExchangeText

CDataExchange::CDataExchange(QWidget *dialog, bool saveAndValidate)
    : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate)
{
}

QWidget *CDataExchange::Control(int id) const
{
    return m_pDlgWnd->findChild<QWidget *>(ControlName(id));
}

// Also null when the id belongs to a widget that is not a line edit.
QLineEdit *CDataExchange::Edit(int id) const
{
    return m_pDlgWnd->findChild<QLineEdit *>(ControlName(id));
}

void CDataExchange::Fail(int id, const QString &message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    // The exchange fails even without a control to focus. Selecting the text lets the next key
    // typed replace the bad entry.
    if (QWidget *control = Control(id)) {
        control->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->selectAll();
    }
    m_bFailed = true;
}

namespace {

// The standard exchange of a typed value through the input dialog's parser, so every
// dialog of the program reads numbers with the same rules and messages.
template<class T>
void ExchangeTyped(CDataExchange &dx, int id, T &value)
{
    // After a failure neither direction runs, so later fields keep their values and only one
    // message appears.
    if (dx.m_bFailed)
        return;
    QLineEdit *edit = dx.Edit(id);
    if (!edit)
        return;
    if (!dx.m_bSaveAndValidate) {
        if constexpr (std::is_same_v<T, float>)
            edit->setText(DataExchangeText::FloatText(value));
        else
            edit->setText(CInputDlg::ValueText(QVariant::fromValue(value)));
        return;
    }
    // Parsed into a separate variant, so the field keeps its old value when the text is refused;
    // an empty error string means success.
    QVariant parsed;
    const QString error =
        CInputDlg::ParseValue(edit->text(), QMetaType::fromType<T>().id(), &parsed);
    if (!error.isEmpty()) {
        dx.Fail(id, error);
        return;
    }
    value = parsed.value<T>();
}

} // namespace

void DDX_TextUShort(CDataExchange &dx, int id, quint16 &value)
{
    if (dx.m_bFailed)
        return;
    QLineEdit *edit = dx.Edit(id);
    if (!edit)
        return;
    if (!dx.m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return;
    }
    // At most 31 characters are looked at, as the edit is read into a small buffer.
    if (!DataExchangeText::ScanUShort(edit->text().left(31), &value))
        dx.Fail(id, DataExchangeText::kUShortMessage);
}

// Exchanged as an int so that 300 reaches the range check below and is refused, instead of being
// narrowed to 44.
void DDX_Text(CDataExchange &dx, int id, quint8 &value)
{
    if (dx.m_bFailed)
        return;
    int wide = value;
    ExchangeTyped(dx, id, wide);
    // A text that did not parse has already shown its message; when filling the controls there is
    // nothing to store.
    if (dx.m_bFailed || !dx.m_bSaveAndValidate)
        return;
    if (wide < 0 || wide > 255) {
        dx.Fail(id, DataExchangeText::RangeMessage(0, 255));
        return;
    }
    value = quint8(wide);
}

void DDX_Text(CDataExchange &dx, int id, qint16 &value)
{
    short v = value;
    ExchangeTyped(dx, id, v);
    // After a failed parse v still holds the old value, so this changes nothing.
    value = v;
}

void DDX_Text(CDataExchange &dx, int id, qint32 &value)
{
    ExchangeTyped(dx, id, value);
}

void DDX_Text(CDataExchange &dx, int id, float &value)
{
    ExchangeTyped(dx, id, value);
}

void DDX_Check(CDataExchange &dx, int id, int &value)
{
    if (dx.m_bFailed)
        return;
    // A missing control and one that is not a button both give null here, and value stays as it
    // is.
    auto *button = qobject_cast<QAbstractButton *>(dx.Control(id));
    if (!button)
        return;
    if (dx.m_bSaveAndValidate)
        value = button->isChecked() ? 1 : 0;
    else
        button->setChecked(value != 0);
}

// Both limits are allowed. The field already holds the refused value when this fails, so the
// caller must look at m_bFailed before using it.
void DDV_MinMaxInt(CDataExchange &dx, int id, int value, int minimum, int maximum)
{
    if (dx.m_bFailed || !dx.m_bSaveAndValidate)
        return;
    if (value < minimum || value > maximum)
        dx.Fail(id, DataExchangeText::RangeMessage(minimum, maximum));
}

void DDV_MinMaxFloat(CDataExchange &dx, int id, float value, float minimum, float maximum)
{
    if (dx.m_bFailed || !dx.m_bSaveAndValidate)
        return;
    // Written as a negated "inside" test so that NaN, for which every comparison is false, is
    // refused too.
    if (!(value >= minimum && value <= maximum))
        dx.Fail(id, DataExchangeText::FloatRangeMessage(minimum, maximum));
}

void DDX_Radio(CDataExchange &dx, int firstId, int count, int &value)
{
    if (dx.m_bFailed)
        return;
    for (int i = 0; i < count; ++i) {
        auto *button = qobject_cast<QRadioButton *>(dx.Control(firstId + i));
        // A missing button still uses up its index: with firstId 100, button 102 is 2 even if 101
        // does not exist.
        if (!button)
            continue;
        if (dx.m_bSaveAndValidate) {
            if (button->isChecked()) {
                value = i;
                return;
            }
        } else {
            // Without the exclusivity for a moment, so that "none" can be shown too.
            button->setAutoExclusive(false);
            button->setChecked(i == value);
            button->setAutoExclusive(true);
        }
    }
    // Reached when saving only if no button was checked, as the loop returns at the first one that
    // is.
    if (dx.m_bSaveAndValidate)
        value = -1;
}

void DDX_Text(CDataExchange &dx, int id, QString &value)
{
    if (dx.m_bFailed)
        return;
    QWidget *control = dx.Control(id);
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        if (dx.m_bSaveAndValidate)
            value = edit->text();
        else
            edit->setText(value);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        if (dx.m_bSaveAndValidate)
            value = label->text();
        else
            label->setText(value);
    }
}
