/*
 * Binds the columns of the library table and opens its entries one class at a time, sorted as the
 * constructor sets it. Loaded texts lose their trailing blanks.
 */
#include "model/CLibrarySet.h"

const QStringList &CLibrarySet::ClassNames()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // life of the program.
    static const QStringList names = {
        QStringLiteral("科别"), QStringLiteral("送检医生"), QStringLiteral("检验医生"),
        QStringLiteral("核对医生"), QStringLiteral("病区"), QStringLiteral("床号"),
        QStringLiteral("临床诊断"), QStringLiteral("送检目的"),
    };
    return names;
}

CLibrarySet::CLibrarySet(Database *db) : Recordset(db)
{
    BindField(QStringLiteral("Id"), &m_Id);
    BindField(QStringLiteral("Code"), &m_Code);
    BindField(QStringLiteral("Name"), &m_Name);
    BindField(QStringLiteral("Class"), &m_Class);
    BindField(QStringLiteral("Order"), &m_Order);
    SetSort(QStringLiteral("[Order]"));
}

void CLibrarySet::OnFieldsLoaded()
{
    for (QString *text : {&m_Code, &m_Name, &m_Class})
        TrimRight(*text);
}

void CLibrarySet::OpenClass(const QString &className)
{
    // The filter must be in place before Open, which runs the query with it.
    SetFilter(QStringLiteral("[Class] = ?"), {className});
    Open();
}
