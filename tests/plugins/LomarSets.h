/*
 * Turns plain rows into an owned Lomar::CBindItems and back, so that a test can state a whole set
 * as one list and compare the outcome in one step.
 */
#pragma once

#include "plugins/lomar/CLomarApp.h"

#include <memory>
#include <vector>

// Lomar's binding sets written and read as plain rows in its tests.
struct LomarBinding
{
    QString remote;
    QString local;
    qint32 kind = 0;
    qint32 index = 0;
    // Compares all four fields, so a right name with a wrong kind or index still fails.
    bool operator==(const LomarBinding &) const = default;
};

// Takes the rows as given and in order, without deriving kind or index from the local name.
inline std::unique_ptr<Lomar::CBindItems> LomarSet(const QString &table, const std::vector<LomarBinding> &bindings)
{
    auto set = std::make_unique<Lomar::CBindItems>();
    set->m_strTableName = table;
    for (const LomarBinding &b : bindings) {
        auto item = std::make_unique<Lomar::CBindItem>();
        item->m_strRemoteField = b.remote;
        item->m_strLocalField = b.local;
        item->m_nKind = b.kind;
        item->m_nIndex = b.index;
        set->m_items.push_back(std::move(item));
    }
    return set;
}

inline std::vector<LomarBinding> LomarBindings(const Lomar::CBindItems &items)
{
    std::vector<LomarBinding> result;
    for (const auto &item : items.m_items)
        result.push_back({item->m_strRemoteField, item->m_strLocalField, item->m_nKind, item->m_nIndex});
    return result;
}
