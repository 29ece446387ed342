/*
 * Maps a model row's command class to a newly made CCmd subclass, which the caller owns and which
 * receives the given bus options.
 */
#include "document/CommandSetFactory.h"

#include "analyser/AnalyserLog.h"
#include "analyser/CCmdOstrel.h"
#include "analyser/CCmdPimbra.h"
#include "analyser/CCmdQuenvaPlus.h"

std::unique_ptr<CCmd> CreateCommandSet(const CModelInfo &model, const BusOptions &options)
{
    switch (model.pCmdClass) {
    case CmdSetClass::CCmdOstrel:
        return std::make_unique<CCmdOstrel>(options);
    case CmdSetClass::CCmdPimbra:
        return std::make_unique<CCmdPimbra>(options);
    case CmdSetClass::CCmdQuenvaPlus:
        return std::make_unique<CCmdQuenvaPlus>(options);
    }
    // Reached only when no case matches, since each case returns; on the null, Connect() gives up
    // before it replaces the current command object.
    qCWarning(lcAnalyser) << "no command set for model" << model.name;
    return nullptr;
}
