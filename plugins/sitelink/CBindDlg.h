#pragma once

#include "plugins/sitelink/CBindItem.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Odbc {
class CConnection;
}

namespace SiteLink {

// What the binding dialogs share: a working set of their own, the workstation's items as
// local fields, the outside report items as targets, and the list of bindings. A page
// hands in its set (a clone), and after OK clones Bindings() back:
//
//     CBindRowDlg dlg(set->Clone(), lisConnect, itemCode, dbPath, this);
//     if (dlg.exec() == QDialog::Accepted) set = dlg.Bindings().Clone();
class CBindDlg : public QDialog
{
public:
    enum Id {
        kTableName = 1000,
        kBindings = 1002,
        kChange = 1004,
        kLocalField = 1007,
        kPrintOrder = 1008,
        kItemCode = 1010,
        kInstrument = 1011,
        kDelete = 1013,
        kItemName = 1020,
        kItemGroup = 1021,
    };

    ~CBindDlg() override;

    const CBindItems &Bindings() const { return *m_set; }
    // Runs the dialog; on OK a clone of the working set replaces set's bindings, table
    // name and test kind. False when cancelled.
    bool ExecInto(CBindItems &set);

    // Fills the lists and shows the set; runs once, on the first show.
    void OnInitDialog();
    void OnAdd();
    void OnChange();
    void OnDelete();
    // "确定": false (and a message) while bindings have no table name.
    bool OnOK();
    // A report item chosen (row) or typed (-1): its code, and for the HIS its print order.
    void OnSelectReportItem(int row);

    QLineEdit *tableEdit() const { return m_table; }
    QComboBox *localFieldCombo() const { return m_localField; }
    QComboBox *itemNameCombo() const { return m_itemName; }
    QLineEdit *itemCodeEdit() const { return m_itemCode; }
    QLineEdit *printOrderEdit() const { return m_printOrder; }
    QLineEdit *instrumentEdit() const { return m_instrument; }
    QTreeWidget *bindingList() const { return m_list; }
    const QStringList &reportCodes() const { return m_codes; }

protected:
    enum class Flavour { His, Lis };
    CBindDlg(Flavour flavour, std::unique_ptr<CBindItems> set, const QString &connect,
             const QString &itemGroupCode, const QString &dbPath, QWidget *parent);

    // Whether opening reads the report items at all.
    virtual bool WantsReportItems() const = 0;
    // Lists the report items of the item group through AddReportItem.
    virtual void ReadReportItems(Odbc::CConnection &connection);
    // The print order of a report item; empty keeps the edit as it is.
    virtual QString ReadPrintOrder(Odbc::CConnection &connection, const QString &code);
    void AddReportItem(const QString &name, const QString &code);

    // The connection of the dialog, opened on first use (the chooser when there is no
    // connect string); null when the operator cancelled the chooser.
    Odbc::CConnection *Connection();

    void showEvent(QShowEvent *event) override;

    const Flavour m_flavour;
    QString m_strConnect;
    QString m_strItemGroup;

private:
    void FillLocalFields();
    void FillReportItems();
    void AddRow(const CBindItem &item);
    void SetRowTexts(QTreeWidgetItem *row, const CBindItem &item) const;
    void ShowRow(QTreeWidgetItem *row);
    void TakeValues(CBindItem &item) const;
    void FitColumns();

    std::unique_ptr<CBindItems> m_set;
    QString m_strDBName;
    QStringList m_codes;
    std::unique_ptr<Odbc::CConnection> m_connection;
    bool m_bChooserCancelled = false;
    bool m_bInitialised = false;

    QLineEdit *m_table;
    QComboBox *m_itemGroup = nullptr;
    QComboBox *m_localField;
    QComboBox *m_itemName;
    QLineEdit *m_printOrder = nullptr;
    QLineEdit *m_itemCode;
    QLineEdit *m_instrument = nullptr;
    QPushButton *m_add;
    QTreeWidget *m_list;
};

// The texts a binding offers for the whole-blood viscosity row: "全血粘度1".."全血粘度10",
// then "全血切变率1".."全血切变率10".
QStringList ViscosityFieldNames();

} // namespace SiteLink
