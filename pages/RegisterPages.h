#pragma once

// Registers the pages' views with the view factory under their class names: the
// quality-control pane "CQCFormView" (docking pane 32900) and chart "CQCView" (central
// view). A class already registered keeps its maker, so tests can put their doubles in
// first. Idempotent.
void RegisterPages();
