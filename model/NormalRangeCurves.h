#pragma once

#include <memory>

class CViscDataTesmar;
class Database;

// The normal band of whole-blood viscosity for one sex, as the result chart and the print
// templates draw it: every ShearRate row whose range for the sex is an interval a-b gives
// the point (shear rate, b) to the upper and (shear rate, a) to the lower curve; a curve
// with at least two points becomes a Casson model fitted to them, otherwise it is null.
// Any database error makes both null. db null: the main Data.mdb.
void BuildNormalRangeCurves(bool male, std::unique_ptr<CViscDataTesmar> &upper,
                            std::unique_ptr<CViscDataTesmar> &lower, Database *db = nullptr);
