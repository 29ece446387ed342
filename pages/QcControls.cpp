/*
 * Converts between dates, numbers and the text of edits for the quality-control pages. The two
 * edit readers refuse in the same way: RefuseEdit shows the message and selects the text for
 * retyping, and the caller's value stays untouched.
 */
#include "pages/QcControls.h"

#include "platform/CPrompter.h"
#include "platform/NumberText.h"
#include "widgets/CInputDlg.h"

#include <QLineEdit>
#include <QVariant>
#include <cmath>

namespace QcControls {

namespace {
const QDate kDayZero(1899, 12, 30);

void RefuseEdit(QLineEdit *edit, const QString &message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    edit->setFocus();
    edit->selectAll();
}
} // namespace

qint32 DayOf(QDate date)
{
    // 1900-01-01 lies two days after day zero and gives 2; DateOf turns 2 back into that date.
    return qint32(kDayZero.daysTo(date));
}

QDate DateOf(qint32 day)
{
    return kDayZero.addDays(day);
}

bool ReadFloatEdit(QLineEdit *edit, float *value)
{
    QVariant parsed;
    const QString error = CInputDlg::ParseValue(edit->text(), QMetaType::Float, &parsed);
    if (!error.isEmpty()) {
        RefuseEdit(edit, error);
        return false;
    }
    *value = parsed.toFloat();
    return true;
}

bool ParseStrictNumber(const QString &text, double *value)
{
    const QString limited = text.left(31);
    int start = 0;
    while (start < limited.size() && (limited[start] == u' ' || limited[start] == u'\t'))
        ++start;
    const QString rest = limited.mid(start);
    int used = 0;
    const double v = NumberText::parsePrefix(rest, &used);
    // A result of 0 counts only when the text itself begins with 0: "0.0" passes, ".0" and an
    // empty text do not.
    if (v == 0.0 && (rest.isEmpty() || rest[0] != u'0'))
        return false;
    for (int i = used; i < rest.size(); ++i) {
        if (rest[i] != u' ' && rest[i] != u'\t')
            return false;
    }
    // "inf" and "nan" are no numbers an operator means.
    if (!std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool ReadStrictEdit(QLineEdit *edit, float *value)
{
    double v = 0;
    // The limit lies just under the largest float, so the narrowing below stays finite.
    if (!ParseStrictNumber(edit->text(), &v) || std::fabs(v) > 3.4e38) {
        RefuseEdit(edit, QStringLiteral("请输入一个数!"));
        return false;
    }
    *value = float(v);
    return true;
}

QString FormatNumber(double value)
{
    return NumberText::format("%.6g", value);
}

double RoundDecimals(double value, int decimals)
{
    // 2.346 with 2 decimals: 234.6 + 0.5 = 235.1, cut to 235, gives 2.35.
    const double scale = std::pow(10.0, decimals);
    return double(qint64(value * scale + 0.5)) / scale;
}

} // namespace QcControls
