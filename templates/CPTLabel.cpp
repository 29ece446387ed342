/*
 * Registers the label for serialization at schema 1; its behaviour is inherited.
 */
#include "templates/CPTLabel.h"

IMPLEMENT_SERIAL(CPTLabel, CPTTextBase, VERSIONABLE_SCHEMA | 1)
