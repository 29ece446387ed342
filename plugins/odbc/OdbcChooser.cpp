// Apart from the ODBC calls: the prompter's header and sqltypes.h both name HWND.
#include "plugins/odbc/OdbcConnection.h"

#include "platform/CPrompter.h"

namespace Odbc {

bool CConnection::OpenChosen(QWidget *parent, const QString &initial)
{
    QString chosen = initial;
    if (!CPrompter::instance().chooseDataSource(parent, DataSources(), chosen))
        return false;
    Open(chosen);
    return true;
}

} // namespace Odbc
