#pragma once

#include "plugins/textexport/CTextExportApp.h"

// Jastel: the selected records' results as lines of a text file.
namespace Jastel {

class CJastelApp : public TextExport::CTextExportApp
{
public:
    CJastelApp() : CTextExportApp(TextExport::Flavour::Jastel) {}
    const char *GetDesc() const override { return "文本导出程序"; }
};

} // namespace Jastel
