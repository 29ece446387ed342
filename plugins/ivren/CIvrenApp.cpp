/*
 * Prepares the database for barcodes before the shared configuration sheet opens. The check first
 * looks for the item row, then for the matching column in TestData, and creates whichever is
 * absent. The configuration opens whatever the check returned, so declining the change does not
 * lock the operator out.
 */
#include "plugins/ivren/CIvrenApp.h"

#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "plugins/PlugInRecords.h"

namespace Ivren {

namespace {

const QString kBarcode = QStringLiteral("条码");

} // namespace

// The question is asked only when the Items row is absent; a missing column for an existing row is
// added without asking. Returns 0 when the operator declines or a step fails.
int CIvrenApp::EnsureBarcodeColumn()
{
    try {
        std::unique_ptr<Database> db = OpenDatabase(Database::Mode::ReadWrite);
        PlugIn::CItemSet items(db.get());
        items.SetFilter(QStringLiteral("[Name] = ?"), {kBarcode});
        items.Open();
        QString column = kBarcode;
        if (items.IsEOF()) {
            if (AfxMessageBox(QStringLiteral("要使用本选项, 程序需要修改数据库结构, 现在修改吗?"),
                              MB_YESNO | MB_ICONQUESTION)
                != IDYES)
                return 0;
            items.AddNew();
            items.m_Name = kBarcode;
            items.m_Class = QStringLiteral("基本信息");
            items.m_Test = true;
            items.m_Order = 0;
            items.m_UserItem = true;
            items.Update();
        } else {
            // The stored spelling of the name is used for the column, since the filter may match
            // text that differs in case.
            column = items.m_Name;
        }
        try {
            // GetFieldInfo serves as the existence test: it raises when the column is absent, and
            // control falls through to the creation below.
            db->GetFieldInfo(QStringLiteral("TestData"), column);
            return 1;
        } catch (const DaoException &) {
            // No such column yet.
        }
        try {
            DaoFieldInfo field;
            field.name = column;
            field.type = DaoType::Text;
            field.size = 50;
            field.required = false;
            // Lets the column hold an empty string as well as null.
            field.allowZeroLength = true;
            db->CreateField(QStringLiteral("TestData"), field);
            return 1;
        } catch (const DaoException &) {
            // The workstation adds the column of an item in use at its next start.
            AfxMessageBox(QStringLiteral("数据库结构已经改变, 请重新启动软件以生效."), MB_OK);
            return 0;
        }
    } catch (...) {
        PlugIn::ReportException(std::current_exception(), 1);
        return 0;
    }
}

void CIvrenApp::DoConfig(HWND parent)
{
    EnsureBarcodeColumn();
    RunConfigSheet(WidgetOf(parent), true);
}

} // namespace Ivren
