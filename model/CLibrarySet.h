#pragma once

#include "platform/Recordset.h"

// Table Lib of Library.mdb: short codes and the names they stand for, in eight classes.
class CLibrarySet : public Recordset
{
public:
    // The eight classes, in the order of the library dialog's buttons.
    static const QStringList &ClassNames();

    // db may be null and set later with SetDatabase.
    explicit CLibrarySet(Database *db = nullptr);

    QString GetDefaultSQL() const override { return QStringLiteral("[Lib]"); }

    // Opens the entries of one class in [Order].
    void OpenClass(const QString &className);

    qint32 m_Id = 0;
    QString m_Code;
    QString m_Name;
    QString m_Class;
    qint32 m_Order = 0;

protected:
    void OnFieldsLoaded() override;
};
