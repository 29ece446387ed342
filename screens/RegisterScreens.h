#pragma once

// Registers the screens' views with the view factory under their class names; the main
// frame then makes them as its central view and in its panes. A class already registered
// keeps its maker, so tests can put their doubles in first. Idempotent.
void RegisterScreens();
