/*
 * Asks for one value in a line edit and hands it back in the type the caller's QVariant already
 * has. The constructor turns the value into strValue, Build puts that text in the edit, and accept
 * parses the edit again, checks the range and only then writes the result. The QVariant stays the
 * caller's and has to live until the dialog is done. The type it holds when OK is pressed selects
 * the parsing rule.
 */
#include "widgets/CInputDlg.h"

#include "platform/CPrompter.h"
#include "platform/NumberText.h"
#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariant>
#include <cmath>
#include <limits>

namespace {

// ParseValue returns one of these as its error and an empty text as success, so none of them may
// be empty.
const QString kParseInt = QStringLiteral("请输入一个整数。");
const QString kParseUInt = QStringLiteral("请输入一个正整数。");
const QString kParseReal = QStringLiteral("请输入一个数字。");

// Has to list the same types as the switches in ValueText and ParseValue. A type left out here is
// exchanged as plain text, and the holder then becomes a QString on OK.
bool IsTyped(int metaType)
{
    switch (metaType) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

CInputDlg::CInputDlg(const QString &value, const QString &prompt, QWidget *parent)
    : QDialog(parent), strValue(value), strPrompt(prompt)
{
    Build();
}

CInputDlg::CInputDlg(QVariant *value, const QString &prompt, QWidget *parent)
    : QDialog(parent), pValue(value), strPrompt(prompt)
{
    // An empty QVariant has no listed type, so it takes the text path. A null pointer leaves
    // strValue empty.
    if (pValue && IsTyped(pValue->metaType().id()))
        strValue = ValueText(*pValue);
    else if (pValue)
        strValue = pValue->toString();
    Build();
}

// Copies strValue and strPrompt into the widgets once, so the constructors set both first;
// changing the members later does not change what is shown.
void CInputDlg::Build()
{
    setWindowTitle(QStringLiteral("输入"));
    m_prompt = new QLabel(strPrompt, this);
    m_prompt->setObjectName(QStringLiteral("IDC_PROMPT"));
    m_edit = new QLineEdit(strValue, this);
    m_edit->setObjectName(QStringLiteral("IDC_VALUE"));

    QDialogButtonBox *buttons = MakeOkCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

QString CInputDlg::ValueText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::UInt:
        return QString::number(value.toUInt());
    case QMetaType::Float:
        // Six digits hide the noise of widening a float: 0.1f is 0.100000001490116 as a double but
        // is shown as 0.1. For a double, 15 digits do the same.
        return NumberText::format("%.6g", double(value.toFloat()));
    case QMetaType::Double:
        return NumberText::format("%.15g", value.toDouble());
    default:
        return value.toString();
    }
}

// A null value pointer makes this a check only. On an error the target is left untouched.
QString CInputDlg::ParseValue(const QString &text, int metaType, QVariant *value)
{
    bool ok = false;
    switch (metaType) {
    case QMetaType::Short: {
        // Parsed as an int first so that the limits can be tested before narrowing: 40000 is a
        // valid int but lies above 32767 and is refused.
        const int v = NumberText::toInt(text, &ok);
        if (!ok || v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
            return kParseInt;
        // Stored as a short, not an int, so the holder keeps its type.
        if (value)
            *value = QVariant::fromValue(short(v));
        return QString();
    }
    case QMetaType::Int: {
        const int v = NumberText::toInt(text, &ok);
        if (!ok)
            return kParseInt;
        if (value)
            *value = QVariant::fromValue(v);
        return QString();
    }
    case QMetaType::UInt: {
        // Base 10 refuses "-1" and "0x10"; 0 is accepted.
        const uint v = text.trimmed().toUInt(&ok, 10);
        if (!ok)
            return kParseUInt;
        if (value)
            *value = QVariant::fromValue(v);
        return QString();
    }
    case QMetaType::Float: {
        const double v = NumberText::toDouble(text, &ok);
        // A value a float cannot hold, or no number at all (inf, nan), is refused.
        if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
            return kParseReal;
        if (value)
            *value = QVariant::fromValue(float(v));
        return QString();
    }
    case QMetaType::Double: {
        const double v = NumberText::toDouble(text, &ok);
        if (!ok || !std::isfinite(v))
            return kParseReal;
        if (value)
            *value = QVariant::fromValue(v);
        return QString();
    }
    default:
        // Any text fits here, an empty one included.
        if (value)
            *value = text;
        return QString();
    }
}

// Both ends belong to the range. It is checked only for the numeric holder types, not for text.
void CInputDlg::SetRange(double low, double high)
{
    m_range = std::pair(low, high);
}

void CInputDlg::accept()
{
    const QString text = m_edit->text();
    if (pValue && IsTyped(pValue->metaType().id())) {
        QVariant parsed;
        QString error = ParseValue(text, pValue->metaType().id(), &parsed);
        if (error.isEmpty() && m_range) {
            const double v = parsed.toDouble();
            // With a range of 1 to 10, 10 passes and 10.5 is refused.
            if (!(v >= m_range->first && v <= m_range->second))
                error = QStringLiteral("请输入一个介于 %1 和 %2 之间的数。")
                            .arg(NumberText::format("%g", m_range->first), NumberText::format("%g", m_range->second));
        }
        if (!error.isEmpty()) {
            // The dialog stays open on the edit, as the standard validation does.
            CPrompter::instance().messageBox(error, QString(), MB_ICONEXCLAMATION);
            m_edit->setFocus();
            m_edit->selectAll();
            return;
        }
        *pValue = parsed;
    } else if (pValue) {
        *pValue = text;
    }
    // Keeps the text as typed, while the holder has the parsed value. A refused entry returns
    // earlier, so neither changes.
    strValue = text;
    QDialog::accept();
}
