#pragma once

#include "screens/CGridItem.h"

// The property grid's lines with their own rules (the others are plain CGridItem lines).

// An integer item; the base of the sample-number line.
class CGridItemInt : public CGridItem
{
public:
    using CGridItem::CGridItem;
};

// "序号": without a record the current position's sample number. A new number switches
// the current position and the document to that number's record of today (none when it
// has none); the record shown is not written.
class CGridItemID : public CGridItemInt
{
public:
    using CGridItemInt::CGridItemInt;
    void LoadFromRecord() override;
    bool StoreToRecord(const QString &text) override;
};

// "日期": never edited; today without a record.
class CGridItemDate : public CGridItem
{
public:
    using CGridItem::CGridItem;
    void LoadFromRecord() override;
    bool StoreToRecord(const QString &text) override;
};

// "性别": "男" anywhere in the text stores male (1), anything else female (0).
class CGridItemSex : public CGridItem
{
public:
    using CGridItem::CGridItem;
    bool StoreToRecord(const QString &text) override;
};

// A value of class "测试结果": after the store the derived indices are recomputed and the
// "换算结果" lines show them.
class CGridItemTest : public CGridItem
{
public:
    using CGridItem::CGridItem;
    bool StoreToRecord(const QString &text) override;
};
