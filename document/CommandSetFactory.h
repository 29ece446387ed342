#pragma once

#include "analyser/BusOptions.h"
#include "analyser/CCmd.h"
#include "model/CModelInfo.h"

#include <memory>

// The command set of a model row, made with the bus options on the UI thread; null for a
// set this build does not have yet (the log says which).
std::unique_ptr<CCmd> CreateCommandSet(const CModelInfo &model, const BusOptions &options);
