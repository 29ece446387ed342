#pragma once

#include "model/CModelInfo.h"
#include "model/ModelTable.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;

// The model-choice dialog: lists the model names in table order and gives back the
// chosen row. OK with nothing chosen tells the operator and keeps the dialog open; a
// double-click on a name acts as OK; Cancel, Escape and the close box end it rejected.
class CSelMachineDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 168;              // dialog id
    static constexpr int IDC_MODEL_LIST = 1020;  // the list of model names

    // `nSelected` is the row to preselect (-1: none).
    explicit CSelMachineDlg(int nSelected, QWidget *parent = nullptr,
                            const CModelInfo *pTable = ModelTable.data(),
                            int nCount = kModelCount);

    QListWidget *listBox() const { return m_list; }

    int nSelected;               // in: row to preselect; out (after OK): the chosen row
    const CModelInfo *pTable;
    int nCount;

public slots:
    void accept() override;

protected:
    // Tells the operator that no model is chosen. Tests replace it, so no box opens.
    virtual void showNoSelectionMessage(const QString &text);

private:
    QListWidget *m_list = nullptr;
};
