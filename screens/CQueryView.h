#pragma once

#include "screens/QueryWhere.h"

#include <QWidget>

class CHemraDoc;
class CQueryAdvanceView;
class QAbstractButton;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The search form (form 101): date, serial number, case number, name, sex and age, each
// with its enabling box, and the grid of further fields behind "高级>>". "立即查询" (1049)
// opens the document's query on the criteria. Controls carry their ids as object names.
// GUI thread only.
class CQueryView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int IDD = 101;
    static constexpr int IDC_QUERY = 1049;
    static constexpr int IDC_ADVANCED = 1114;
    static constexpr int IDC_ADVANCE_GRID = 0xE900;

    explicit CQueryView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);

    // The control of that id.
    template <class T = QWidget>
    T *Control(int id) const { return findChild<T *>(QString::number(id)); }
    CQueryAdvanceView *AdvanceGrid() const { return m_grid; }

    // The form's values; false (with the message shown) when a number box holds no whole
    // number.
    bool ReadCriteria(QueryCriteria &criteria);
    // Button 1049: the criteria become the document's query. False when the search failed
    // (the message was shown).
    bool BuildQueryWhere();
    // Brings every control's enabled state in line with its box and radio group.
    void UpdateEnabled();
    void ToggleAdvanced();

public slots:
    void OnInitialUpdate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CHemraDoc *m_doc;
    CQueryAdvanceView *m_grid = nullptr;
};
