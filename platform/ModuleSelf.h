#pragma once

#include <QString>

// The file of the loaded object (a module or the program itself) that holds address,
// empty when none does. Code linked into a module passes an address of its own, so a
// module finds its name and the files beside it wherever it was loaded from.
QString ModuleFileOf(const void *address);
