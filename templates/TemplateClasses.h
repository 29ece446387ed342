#pragma once

#include "templates/CPTBase.h"

#include <QString>
#include <memory>
#include <vector>

class CClassRegistry;

using PTObjectList = std::vector<std::unique_ptr<CPTBase>>;

// Enters the seventeen template classes into a registry (the global one by default). Only
// these classes are ever created from a template file or the clipboard.
void RegisterTemplateClasses(CClassRegistry *registry = nullptr);
// A registry holding only the template classes, for reading outside data.
const CClassRegistry &TemplateClassRegistry();

// The object bar's tools: each drops its objects at (x, y) in page millimetres and
// appends them to the list in drawing order.
void CreateInfoItemObjects(PTObjectList &list, const QString &name, float x, float y);
void CreateResultItemObjects(PTObjectList &list, const QString &name, float x, float y);
void CreateViscObjects(PTObjectList &list, const QString &name, float x, float y);
void CreateChartObject(PTObjectList &list, const QString &name, float x, float y);
void CreateComNameObject(PTObjectList &list, const QString &name, float x, float y);
void CreateAnalyseResultObjects(PTObjectList &list, const QString &name, float x, float y);
void CreatePrintTimeObjects(PTObjectList &list, const QString &name, float x, float y);
