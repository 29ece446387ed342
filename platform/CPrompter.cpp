#include "platform/CPrompter.h"

#include "platform/CGuiPrompter.h"

#include <atomic>

namespace {

std::atomic<CPrompter *> g_prompter {nullptr};

} // namespace

CPrompter::~CPrompter() = default;

int CPrompter::defaultAnswer(UINT type)
{
    static const int buttons[][3] = {
        {IDOK, 0, 0},                    // MB_OK
        {IDOK, IDCANCEL, 0},             // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                // MB_YESNO
        {IDRETRY, IDCANCEL, 0},          // MB_RETRYCANCEL
    };
    // A default button the type does not have falls back to the first one.
    const UINT kind = type & MB_TYPEMASK;
    const UINT def = (type & MB_DEFMASK) >> 8;
    if (kind > MB_RETRYCANCEL)
        return IDOK;
    if (def > 2 || buttons[kind][def] == 0)
        return buttons[kind][0];
    return buttons[kind][def];
}

CPrompter &CPrompter::instance()
{
    if (CPrompter *installed = g_prompter.load())
        return *installed;
    static CGuiPrompter gui;
    return gui;
}

void CPrompter::setInstance(CPrompter *prompter)
{
    g_prompter = prompter;
}
