#pragma once

#include "screens/CGridItem.h"

// "全血粘度": a group of one line a reference shear rate, the record's Visc rows when it
// has a record, else the ShearRate table's rates without values.
class CGridItemVisc : public CGridItem
{
public:
    CGridItemVisc(CEditGrid &grid, const QString &name);
    void LoadFromRecord() override;
    bool StoreToRecord(const QString &) override { return false; }
    void AddViscSubItems();
};

// The viscosity of the record at one shear rate (its Visc row), named by the rate in
// "%g"; its range is the ShearRate row's.
class CGridItemViscItem : public CGridItem
{
public:
    CGridItemViscItem(CEditGrid &grid, float shearRate);
    float ShearRate() const { return m_shearRate; }
    void LoadFromRecord() override;
    void CheckNormalRange(const QString &text) override;
    bool StoreToRecord(const QString &text) override;

private:
    float m_shearRate;
};
