#pragma once

#include "analyser/CCmd.h"

#include <QString>
#include <QWidget>

class CCaliTesmar;
class CHemraDoc;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "毛细管标定": the two points of the capillary map (nominal viscosity, reading), typed or
// measured with the sample that is in the capillary.
class CPlasmCaliPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int IDD = 235;
    static constexpr int IDC_NOMINAL1 = 1074, IDC_READING1 = 1075, IDC_NOMINAL2 = 1077, IDC_READING2 = 1078;
    static constexpr int kEditLevel = 1000;
    static constexpr quint32 kCapillaryCode = 0x10001;

    CPlasmCaliPage(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent = nullptr);

    // The sheet's OK: writes both points and marks the calibration modified; false (page
    // stays) when an edit is not a number or both readings are equal.
    bool OnApply();
    static inline const QString kEqualReadingsMessage = QStringLiteral("两点的标定参数不能相同!");

    QLineEdit *Edit(int id) const;
    QRadioButton *Radio(int point) const { return m_radios[point]; }

    CCmd::Ref m_pCmd;   // kept while this lives: the shut-down may run in its event loops
    CCaliTesmar *m_pCali;
    float m_nominal[2] = {0, 0};
    float m_measured[2] = {0, 0};

public slots:
    void OnMeasure();
    void OnClean();

private:
    bool ReadEdits();
    void ShowValues();

    CHemraDoc *m_doc;
    QLineEdit *m_nominalEdits[2] = {};
    QLineEdit *m_readingEdits[2] = {};
    QRadioButton *m_radios[2] = {};
};
