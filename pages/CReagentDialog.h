#pragma once

#include "model/CQCReagentSet.h"

#include <QDialog>

class CHemraDoc;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;

// "增加批号": enters a control batch into table Reagent of QC.mdb and, when its target
// viscosities are specified, one Statistic row per control item (the target as mean, half
// the tolerance as SD). The caller sets type and whole-blood before running it; after OK
// it reads the new batch (m_batch) and the six target fields. Tells the views with hint 21.
class CReagentDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 110;
    static constexpr int IDC_BATCH = 1257, IDC_DATE = 1258, IDC_SPECIFY = 1256;
    static constexpr int IDC_TARGET1 = 1259, IDC_TOL1 = 1260;
    static constexpr int IDC_TARGET50 = 1263, IDC_TOL50 = 1264;
    static constexpr int IDC_TARGET200 = 1261, IDC_TOL200 = 1262;
    static constexpr int IDC_LABEL1 = 1066, IDC_LABEL50 = 1067, IDC_LABEL200 = 1068;
    static constexpr int IDC_PM50 = 1277, IDC_UNIT50 = 1278, IDC_PM200 = 1280, IDC_UNIT200 = 1281;

    // db null: the application's QC.mdb; doc null: the run's document.
    explicit CReagentDialog(QWidget *parent = nullptr, Database *db = nullptr, CHemraDoc *doc = nullptr);

    // The new Reagent row: after OK its ID, BatchNo and Date.
    CQCReagentSet m_batch;
    int m_specify = 0;
    int m_wholeBlood = 1;    // 1: targets at 1, 50 and 200 1/s; 0: one plasma target
    int m_type = 0;          // Reagent.Type of the new row
    float m_target1 = 22.0f, m_tol1 = 3.0f;
    float m_target200 = 3.5f, m_tol200 = 1.0f;
    float m_target50 = 3.0f, m_tol50 = 1.0f;

    QLineEdit *Edit(int id) const;
    QCheckBox *SpecifyBox() const { return m_specifyBox; }
    QDateEdit *DateEdit() const { return m_date; }

public slots:
    // Saves the batch (and its targets); stays open when a target is no number or the
    // database fails.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnInitDialog();
    void OnSpecifyClicked();
    bool ReadTargets();
    void AddTargets(Database *db);

    CHemraDoc *m_doc;
    bool m_initialised = false;
    QLineEdit *m_batchNo = nullptr;
    QDateEdit *m_date = nullptr;
    QCheckBox *m_specifyBox = nullptr;
    QList<QWidget *> m_targetEdits;
    QList<QWidget *> m_wholeBloodOnly;
};
