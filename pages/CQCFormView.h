#pragma once

#include "document/IDocumentView.h"
#include "document/CHemraDoc.h"
#include "document/QCSelection.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class CHemraDoc;
class Database;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QTreeWidget;

// The quality-control pane (docking pane 32900): the operator picks a control item and a
// batch, sees or sets the batch's target mean and SD, recomputes them from the results of
// a date range, chooses the range the chart shows, adds batches and purges old results.
// It owns the selection and publishes it through the document's pQCSelection; it talks to
// the chart only through the update hints 15 to 21.
class CQCFormView : public QWidget, public IDocumentView
{
    Q_OBJECT

public:
    static constexpr int IDD = 225;
    static constexpr int IDC_ITEMS = 1020, IDC_AVERAGE = 1135, IDC_SD = 1136, IDC_SPECIFY = 1256;
    static constexpr int IDC_SAVE = 1091, IDC_COMPUTE_FROM = 1137, IDC_COMPUTE_TO = 1138, IDC_COMPUTE = 1139;
    static constexpr int IDC_PURGE_DATE = 1140, IDC_PURGE = 1021, IDC_SHOW_FROM = 1141, IDC_SHOW_TO = 1142;
    static constexpr int IDC_BATCHES = 1254, IDC_ADD = 1255, IDC_FILTER = 1257;

    // doc null: the run's document; db null: the application's QC.mdb; today invalid: the
    // current date (the initial dates are counted from it).
    explicit CQCFormView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr, Database *db = nullptr,
                         QDate today = QDate());
    ~CQCFormView() override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;

    const QCSelection &Selection() const { return m_selection; }
    QDate ComputeFrom() const;
    QDate ComputeTo() const;
    QDate PurgeBefore() const;
    QDate DisplayFrom() const;
    QDate DisplayTo() const;

    QListWidget *ItemList() const { return m_items; }
    QTreeWidget *BatchList() const { return m_batches; }
    QLineEdit *Edit(int id) const;
    QDateEdit *DateEdit(int id) const;
    QCheckBox *SpecifyBox() const { return m_specify; }

public slots:
    void OnInitialUpdate();
    void OnCompute();
    void OnSaveTargets();
    void OnPurge();
    void OnAddBatch();
    // Loads the batches of the selected item, with a batch-number prefix or all.
    void LoadBatches(const QString &filter = QString());

private:
    QDateEdit *MakeDate(int id, QDate date);
    void LoadItems();
    void EvaluateSelection();
    void ReloadData();
    void ShowTargets();
    void SendRange();
    void OnDisplayDateChanged();
    void OnSpecifyClicked();
    void OnFilterEdited(const QString &text);
    bool HasItemAndBatch() const;
    qint32 SelectedItemId() const;
    qint32 SelectedBatchId() const;
    void Publish(bool on);
    void SetTarget(QLineEdit *edit, double value, const char *format);

    QPointer<CHemraDoc> m_doc;
    Database *m_db;
    QDate m_today;
    QListWidget *m_items = nullptr;
    QTreeWidget *m_batches = nullptr;
    QLineEdit *m_average = nullptr;
    QLineEdit *m_sd = nullptr;
    QCheckBox *m_specify = nullptr;
    QLineEdit *m_filter = nullptr;
    QCSelection m_selection;
};
