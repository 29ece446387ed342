#pragma once

#include "brontil/CCustomStringView.h"
#include "document/IDocumentView.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class CHemraDoc;
class CHemraRecordset;

// The position table: a row per sample position with its state, test kind, sample
// number, the whole-blood viscosity at each reference shear rate and the plasma viscosity
// of its record of today, out-of-range values in the alarm colours. The test-kind cell
// opens the position menu; sample numbers and results are typed into the cells and
// stored at once. Column widths live in section "HoleGrid".
class CHoleGrid : public CCustomStringView, public IDocumentView
{
    Q_OBJECT

public:
    static inline const QString kWidthSection = QStringLiteral("HoleGrid");

    explicit CHoleGrid(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CHoleGrid() override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;

    void RefreshRow(int position);
    void InvalidateRow(int row, bool erase = true);

    int FirstResultCol() const { return m_firstResultCol; }
    int ResultCount() const { return int(m_shearRates.size()); }
    int PlasmaCol() const { return m_firstResultCol + ResultCount(); }
    // The background of the test-kind cell and the text colour of a result cell.
    QColor KindColour(int position) const;
    QColor ResultColour(int row, int col) const;
    // The state text of a position; a stopped one (CHemraDoc::IsStopped) says so whatever
    // its state.
    static QString StateText(int state, quint32 code, bool overLimit, bool stopped = false);

    // Shows the position menu for a position at the global point and gives the chosen
    // command (0: dismissed); tests replace it.
    std::function<unsigned(int position, QPoint globalPos)> MenuHook;

    void EditCell(int row, int col) override;
    QWidget *CreateEdit(int row, int col, QRect &rect, unsigned id) override;
    bool OnSave(int row, int col, QString &text) override;
    void OnDrawCell(QPainter *painter, int row, int col, const QRect &inner, unsigned state) override;
    void OnColWidthChange(int col, int width) override;

public slots:
    void OnInitialUpdate();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<CHemraRecordset> RecordOf(int position, bool create) const;
    bool SaveSerial(int position, QString &text);
    bool SaveResult(int position, int col, QString &text);
    bool SavePlasma(int position, QString &text);
    void RefreshSameSerial(int position);
    QString ItemRange(const QString &name, bool male) const;

    QPointer<CHemraDoc> m_doc;
    int m_firstResultCol = 4;
    std::vector<float> m_shearRates;     // of the result columns, ascending
    std::vector<QString> m_maleRanges;   // of the ShearRate rows, by result column
    std::vector<QString> m_femaleRanges;
    int m_menuRow = -1;                  // the kind cell highlighted while its menu is open
};
