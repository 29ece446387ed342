#pragma once

#include "model/CItemSet.h"
#include "model/CShearRateSet.h"

#include <QDialog>

class CHemraApp;
class CPropertyGrid;
class QPushButton;
class QTreeWidgetItem;

// "正常值设置": the male and female normal ranges of every item in use, grouped by class,
// and of whole-blood viscosity at each reference shear rate; every edit is written at
// once. An edit among the measured results re-derives the ranges of the derived indices.
// Also sets the colours of values above and below their range.
class CSetNormalDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 184;
    static constexpr int IDC_GRID = 105;
    static constexpr int IDC_ABOVE_LABEL = 1066;
    static constexpr int IDC_ABOVE_COLOUR = 1097;
    static constexpr int IDC_BELOW_LABEL = 1067;
    static constexpr int IDC_BELOW_COLOUR = 1098;
    static constexpr unsigned WM_NORMAL_EDITED = 0x50C;

    explicit CSetNormalDlg(CHemraApp &app, QWidget *parent = nullptr);

    CPropertyGrid *grid() const { return m_grid; }
    // The line of that name under a top group ("测试结果", ...); null when none.
    QTreeWidgetItem *Line(const QString &group, const QString &name) const;
    // How often the derived ranges were recomputed while the dialog was open.
    int derivations() const { return m_derivations; }

    void OnColour(bool above);

public slots:
    // Every change is already stored: closing is OK.
    void reject() override;

protected:
    bool event(QEvent *event) override;

private:
    void Fill();
    void OnValueEdited(QTreeWidgetItem *line, const QString &text);
    void OnNormalEdited();
    void ShowColours();

    CHemraApp &m_app;
    CItemSet m_items;
    CShearRateSet m_rates;
    CPropertyGrid *m_grid = nullptr;
    QTreeWidgetItem *m_measured = nullptr;   // "测试结果"
    QTreeWidgetItem *m_derived = nullptr;    // "换算结果"
    QPushButton *m_above = nullptr;
    QPushButton *m_below = nullptr;
    bool m_editedPending = false;
    int m_derivations = 0;
};
