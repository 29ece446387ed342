/*
 * Gives tests two forms of the same binding set: the bytes of a stored archive, and the set built
 * in memory. Read fetches a file from the golden folder of the source tree, and Set builds its two
 * bindings field by field. The texts in Set have to stay in step with the golden files.
 */
#pragma once

#include "plugins/sitelink/CBindItem.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>

// The golden archives of the site links' binding sets and the set they hold.
namespace SiteLinkGolden {

// A file that cannot be opened fails the test under its name but does not end it; the caller then
// gets empty bytes.
inline QByteArray Read(const char *name)
{
    QFile file(QStringLiteral(HEMRA_SOURCE_DIR "/tests/plugins/golden/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

inline std::unique_ptr<SiteLink::CBindItems> Set(bool withTestKind = true)
{
    using SiteLink::CBindItem;
    auto set = std::make_unique<SiteLink::CBindItems>();
    set->m_bWithTestKind = withTestKind;
    set->m_strTableName = QStringLiteral("LAB_RESULT");
    set->m_nTestKind = 1;
    auto first = std::make_unique<CBindItem>();
    first->m_strLocalField = QStringLiteral("全血粘度1");
    // Needs m_strLocalField set first, and runs before the assignments below so that they have the
    // last word.
    first->ApplyLocalField();
    first->m_strItemNo = QStringLiteral("2");
    first->m_strPrintOrder = QStringLiteral("1");
    first->m_strItemName = QStringLiteral("低切");
    first->m_strItemCode = QStringLiteral("DQ");
    first->m_strResult = QStringLiteral("3.00");
    first->m_strUnits = QStringLiteral("mPa.s");
    first->m_strFlag = QStringLiteral("N");
    first->m_strInstrument = QStringLiteral("I1");
    first->m_strResultTime = QStringLiteral("2024-05-20 09:08:07");
    first->m_strValue = QStringLiteral("3.00");   // not stored
    // Leaves item number, result, units and flag at their defaults, so the set holds a sparse
    // binding beside a full one.
    auto second = std::make_unique<CBindItem>();
    second->m_strLocalField = QStringLiteral("血浆粘度");
    second->m_strPrintOrder = QStringLiteral("2");
    second->m_strItemName = QStringLiteral("血浆");
    second->m_strItemCode = QStringLiteral("XJ'1");
    set->m_items.push_back(std::move(first));
    set->m_items.push_back(std::move(second));
    return set;
}

} // namespace SiteLinkGolden
