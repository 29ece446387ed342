#pragma once

#include <QDialog>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QVariant;

// The one-value input dialog: a prompt and one edit. With a value holder the edit is
// exchanged by the holder's type (short, int, unsigned int, float, double), parsed in the
// C locale with the standard validation messages; with no holder, or any other type, as
// the text strValue. OK updates the holder; Cancel leaves it as it was.
class CInputDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 144;
    static constexpr int IDC_PROMPT = 1024;
    static constexpr int IDC_VALUE = 1015;

    explicit CInputDlg(const QString &value = QString(),
                       const QString &prompt = QStringLiteral("请输入一个值:"),
                       QWidget *parent = nullptr);
    CInputDlg(QVariant *value, const QString &prompt, QWidget *parent = nullptr);

    QLineEdit *valueEdit() const { return m_edit; }

    // Checks the edit against the holder's type; the validation message when it does
    // not fit, else an empty text and, when value is given, the parsed value.
    static QString ParseValue(const QString &text, int metaType, QVariant *value);
    // The text the edit starts with for a value.
    static QString ValueText(const QVariant &value);
    // A numeric value must lie from low to high, else OK keeps the dialog open with the
    // standard range message.
    void SetRange(double low, double high);

    QString strValue;
    QVariant *pValue = nullptr;
    QString strPrompt;

public slots:
    void accept() override;

private:
    void Build();

    QLabel *m_prompt = nullptr;
    QLineEdit *m_edit = nullptr;
    std::optional<std::pair<double, double>> m_range;
};
