#pragma once

#include <QString>
#include <QtGlobal>

class QLineEdit;
class QWidget;

// The data exchange of the service pages and the sampling wizard: one direction per run
// (controls to fields when saving, fields to controls otherwise). The first field that
// does not validate shows its message, gets the focus and fails the whole exchange; later
// calls of the same run then do nothing, so no field after it is touched. Numbers are read
// and written in the C locale.
class CDataExchange
{
public:
    // dialog: where the controls are found by their ids (ControlName).
    CDataExchange(QWidget *dialog, bool saveAndValidate);

    // The edit of an id, or null (a missing control is skipped, as a hidden one is not).
    QLineEdit *Edit(int id) const;
    QWidget *Control(int id) const;
    // Shows the message, focuses the control and fails the exchange.
    void Fail(int id, const QString &message);

    QWidget *m_pDlgWnd;
    const bool m_bSaveAndValidate;
    bool m_bFailed = false;
};

// "%hu": the leading number of the text; refused when there is none or it does not fit in
// 16 bits (no wrap into another value).
void DDX_TextUShort(CDataExchange &dx, int id, quint16 &value);
// The standard exchanges: the whole text must be the number, within the field's range.
void DDX_Text(CDataExchange &dx, int id, quint8 &value);
void DDX_Text(CDataExchange &dx, int id, qint16 &value);
void DDX_Text(CDataExchange &dx, int id, qint32 &value);
void DDX_Text(CDataExchange &dx, int id, float &value);
// A check box or push-like button: 1 ticked, 0 not.
void DDX_Check(CDataExchange &dx, int id, int &value);
// A group of radio buttons with consecutive ids from firstId: the index of the one
// selected, -1 for none.
void DDX_Radio(CDataExchange &dx, int firstId, int count, int &value);
// A text edit or a static as it stands.
void DDX_Text(CDataExchange &dx, int id, QString &value);
// Range check of an integer already exchanged from the control id.
void DDV_MinMaxInt(CDataExchange &dx, int id, int value, int minimum, int maximum);
// Range check of a float already exchanged from the control id.
void DDV_MinMaxFloat(CDataExchange &dx, int id, float value, float minimum, float maximum);

namespace DataExchangeText {
// What DDX_TextUShort reads from a text: false when it refuses it.
bool ScanUShort(const QString &text, quint16 *value);
QString RangeMessage(int low, int high);
QString FloatRangeMessage(float low, float high);
// A float as the shortest text that reads back as the same float, so that a value
// passing through a page unedited (a clock frequency of 4194304 Hz) stays what it was.
QString FloatText(float value);
extern const QString kUShortMessage;   // "请输入一个有效的数字!"
} // namespace DataExchangeText
