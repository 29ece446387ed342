#pragma once

#include "model/CHemraRecordset.h"

#include <QStringList>

// Table Items of Data.mdb: the test items. An item whose Test flag is set has a TestData
// column of its name. Opens the items in use, in [Order], unless told otherwise.
class CItemSet : public CHemraRecordset
{
public:
    explicit CItemSet(Database *db = nullptr);

    QString GetDefaultSQL() const override { return QStringLiteral("[Items]"); }

    // Moves to the first row of that name; false (the set left where it was) when there
    // is none or the database fails.
    bool FindByName(const QString &name);
    // Reopens the set on the items in use of one class, in [Order].
    void OpenClass(const QString &itemClass);

    qint32 m_ItemID = 0;
    QString m_Name;
    QString m_Unit;
    QString m_MaleNormal;
    QString m_FemaleNormal;
    QString m_Class;
    bool m_Test = false;
    qint32 m_Order = 0;
    bool m_UserItem = false;
    QString m_MRU;
    QString m_EditType;

protected:
    void OnFieldsLoaded() override;
};

// The index of the first element equal to text (case-sensitive), -1 when none.
int FindString(const QStringList &strings, const QString &text);
