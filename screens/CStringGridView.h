#pragma once

#include "brontil/CCustomStringView.h"
#include "platform/ICommandTarget.h"

#include <QDate>
#include <QPointer>
#include <memory>
#include <vector>

class CHemraRecordset;
class QMenu;

// One row's sample number, kept with the row's first cell.
struct CCellItem
{
    virtual ~CCellItem() = default;
    int nSerial = 0;
};

// The batch entry of patient data ("批量录入病人信息"): one row a TestData record of the
// day that the frame's date bar shows, one column a basic-information item (then "血沉"
// and "压积"), typed in like a spreadsheet. Every committed cell goes straight into its
// record; a new row at the bottom takes the next sample number; a barcode has the
// exchange plug-ins fill the row's record. Column widths ("StringGrid") and the font
// ("Font"/"StringGridView") are kept in the settings. UI thread only.
class CStringGridView : public CCustomStringView, public ICommandTarget
{
    Q_OBJECT

public:
    static constexpr int ID_FONT = 32886;
    static constexpr int ID_SHOW_DATE = 32904;
    static constexpr int kDefaultWidth = 80;
    static inline const QString kWidthSection = QStringLiteral("StringGrid");
    static inline const QString kFontSection = QStringLiteral("Font");
    static inline const QString kFontEntry = QStringLiteral("StringGridView");
    // The frame's date bar and its date control.
    static inline const QString kDateBarName = QStringLiteral("dateBar");
    static inline const QString kDatePickerName = QStringLiteral("datePicker");

    explicit CStringGridView(QWidget *parent = nullptr);
    ~CStringGridView() override;

    // The distinct values of a TestData column (without those of its "_Except" table);
    // null for a name that is not a TestData column and on a database error.
    static std::unique_ptr<CHemraRecordset> OpenDistinctValues(const QString &column);

    // Reads the day's records into the grid.
    void Load();
    void ResetContent() override;
    QDate ViewDate() const { return m_date; }
    void SetViewDate(QDate date) { m_date = date; }
    // The row's sample number item, or null.
    CCellItem *ItemOf(int row) const;
    int ColumnOf(const QString &header) const;

    QWidget *CreateEdit(int row, int col, QRect &rect, unsigned id) override;
    bool OnSave(int row, int col, QString &text) override;
    // Enter moves on to the next column, except in "条码", where it moves down.
    void OnOK() override;
    void OnColWidthChange(int, int) override {}

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;
    // The context menu: "字体(&F)..." (command 32886).
    QMenu *NewContextMenu();

public slots:
    // The view's creation: the saved font, the frame's date control, the load.
    void OnInitialUpdate();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void PrepareNewRow(int row);
    void FillRow(int row, const CHemraRecordset &record);
    void SetItem(int row, int serial);
    void OnDateBar();
    void OnFont();
    QWidget *DatePicker() const;
    // The row's record; made when missing unless the text is empty.
    std::unique_ptr<CHemraRecordset> RowRecord(int serial, const QString &text) const;
    bool SaveBarcode(int row, int col, int serial, QString &text);
    bool SaveValue(int row, int col, int serial, QString &text);

    QDate m_date;
    // The frame's date bar and its date control, found at the initial update.
    QPointer<QWidget> m_dateBar;
    QPointer<QWidget> m_datePicker;
    std::vector<std::unique_ptr<CCellItem>> m_items;   // by row
};
