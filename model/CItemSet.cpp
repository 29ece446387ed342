/*
 * Binds the columns of the item table to members and limits the set to items in use, in their set
 * order, before it is opened. FindByName searches the set as it is currently filtered, while
 * OpenClass replaces the filter and reopens it.
 */
#include "model/CItemSet.h"

#include "platform/DaoException.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRecords)

CItemSet::CItemSet(Database *db) : CHemraRecordset(db)
{
    BindField(QStringLiteral("ItemID"), &m_ItemID);
    BindField(QStringLiteral("Name"), &m_Name);
    BindField(QStringLiteral("Unit"), &m_Unit);
    BindField(QStringLiteral("MaleNormal"), &m_MaleNormal);
    BindField(QStringLiteral("FemaleNormal"), &m_FemaleNormal);
    BindField(QStringLiteral("Class"), &m_Class);
    BindField(QStringLiteral("Test"), &m_Test);
    BindField(QStringLiteral("Order"), &m_Order);
    BindField(QStringLiteral("UserItem"), &m_UserItem);
    BindField(QStringLiteral("MRU"), &m_MRU);
    BindField(QStringLiteral("EditType"), &m_EditType);
    // A yes/no column holds -1 or 1 for yes, depending on who wrote it.
    SetFilter(QStringLiteral("[Test] <> 0"));
    SetSort(QStringLiteral("[Order]"));
}

void CItemSet::OnFieldsLoaded()
{
    // Trailing blanks would make exact comparisons such as FindString miss a name.
    for (QString *text : {&m_Name, &m_Unit, &m_Class, &m_MaleNormal, &m_FemaleNormal, &m_EditType})
        TrimRight(*text);
}

bool CItemSet::FindByName(const QString &name)
{
    try {
        return FindFirst(QStringLiteral("[Name] = ?"), {name});
    } catch (const DaoException &e) {
        // A database failure looks the same to the caller as a missing item; only the debug log
        // tells them apart.
        qCDebug(lcRecords) << "item lookup failed:" << e.message();
        return false;
    }
}

void CItemSet::OpenClass(const QString &itemClass)
{
    Close();
    // The filter is given whole, in-use condition included, and stays in force for later openings.
    // The class is bound as a parameter, so quotes in it need no escaping.
    SetFilter(QStringLiteral("[Test] <> 0 AND [Class] = ?"), {itemClass});
    SetSort(QStringLiteral("[Order] ASC"));
    Open();
}

int FindString(const QStringList &strings, const QString &text)
{
    return int(strings.indexOf(text));
}
