#pragma once

#include <QString>

class CScriptedPrompter;

// Each test runs against a fresh settings store (XDG_CONFIG_HOME), program folder
// (HEMRA_HOME) and runtime folder (XDG_RUNTIME_DIR), all below one temporary folder that
// is removed when the test ends.
namespace TestEnv {

// The temporary folder of the running test, with a trailing "/".
QString root();
// The program folder of the running test (HEMRA_HOME), with a trailing "/".
QString programFolder();
// The settings folder of the running test (XDG_CONFIG_HOME), with a trailing "/".
QString configFolder();
// The scripted prompter installed for the running test: no test ever opens a modal window.
CScriptedPrompter &prompter();
// A folder of the source tree's test fixtures: tests/fixtures/<name>.
QString fixture(const QString &name);

void install();   // registers the per-test listener; called once by the test main

} // namespace TestEnv
