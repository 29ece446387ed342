#pragma once

#include <QTreeWidgetItem>

#include <optional>

class CEditGrid;
class CHemraRecordset;

// One line of the record property grid: an item of TestData (its name is the column
// name) with the item's unit, its value as shown, and the result of the last comparison
// with the item's normal range. Each kind of line knows how to load its value from the
// grid's record and how to store an edited text back. UI thread only.
class CGridItem : public QTreeWidgetItem
{
public:
    // A value line: the Items row of the name gives the unit and, by its EditType, the
    // drop-down's options.
    CGridItem(CEditGrid &grid, const QString &name, const QString &value = QString());
    ~CGridItem() override = default;

    QString Name() const { return text(0); }
    QString Value() const;
    CEditGrid &Grid() const { return m_grid; }

    // The grid's record when it is usable, else null.
    CHemraRecordset *GetRecord() const;

    // Takes a committed text (the grid's commit hook); true when the record was written.
    virtual bool OnUpdateValue(const QString &text);
    virtual void LoadFromRecord();
    virtual void CheckNormalRange(const QString &text);
    virtual bool StoreToRecord(const QString &text);
    virtual void RemoveSubItems();
    // The value's text colour; 0 lets the default drawing follow.
    virtual int PrepareValueColor(QColor &colour) const;

    // The value column's colour comes from PrepareValueColor.
    QVariant data(int column, int role) const override;

    void SetReadOnly(bool readOnly);
    void SetValue(const QString &value);
    // The value with the unit after it (nothing after an empty value).
    void ShowValue(const QString &value);
    QString WithUnit(const QString &value) const;
    void AddOption(const QString &option);

    QString unit;
    int rangeFlag = 0;

protected:
    // A group line (no value, no Items lookup).
    CGridItem(CEditGrid &grid, const QString &name, bool group);
    // The grid's record, or today's record of the current position made for this edit.
    CHemraRecordset *RecordForEdit();
    // The field's display text of the usable record, empty without one.
    QString FieldText() const;
    // The comparison of a value with a range for the record's sex.
    int CompareForSex(const QString &male, const QString &female, const QString &text) const;

private:
    void LookUpItem();
    // The drop-down's entries by the item's EditType, read when first wanted: most lines
    // are never opened, and distinct values cost a pass over TestData.
    QStringList &Options() const;

    CEditGrid &m_grid;
    QString m_editType;
    QString m_mru;
    int m_size = 0;   // characters of a text column, 0 without a limit
    mutable std::optional<QStringList> m_options;
};
