#pragma once

#include "app/CSettingsPage.h"

class CHemraDoc;
class QButtonGroup;
class QLineEdit;

// "报警设置": the alarm limits of stored results and what the autosampler run does with a
// result outside them. Exchanges its controls with the document's fields; OK writes them
// to section "Alarm", Cancel reads that section back into the document.
class CPropAlarm : public CSettingsPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 193;
    static constexpr int IDC_VISC_HIGH_MIN = 1015;
    static constexpr int IDC_VISC_HIGH_MAX = 1016;
    static constexpr int IDC_VISC_LOW_MIN = 1017;
    static constexpr int IDC_VISC_LOW_MAX = 1018;
    static constexpr int IDC_PLASM_MIN = 1019;
    static constexpr int IDC_PLASM_MAX = 1020;
    static constexpr int IDC_STYLE_0 = 1013;
    static constexpr int IDC_STYLE_1 = 1014;
    static constexpr int IDC_STYLE_2 = 1078;
    static constexpr int IDC_STYLE_3 = 1079;
    static constexpr int IDC_MAX_RETRY = 1021;

    explicit CPropAlarm(CHemraDoc &doc, QWidget *parent = nullptr);

    // The edit of a limit or of the retry count, by control id.
    QLineEdit *edit(int id) const;
    int handleStyle() const;
    void setHandleStyle(int style);

    bool OnValidate() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void LoadFromDocument();

    CHemraDoc &m_doc;
    QButtonGroup *m_styles = nullptr;
};
