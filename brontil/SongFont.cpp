#include "brontil/SongFont.h"

#include <QStringList>

namespace {

const QString kSongFamily = QStringLiteral("宋体");

void InstallSubstitution()
{
    static const bool installed = [] {
        QFont::insertSubstitutions(kSongFamily,
                                   {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                    QStringLiteral("Noto Sans CJK SC")});
        return true;
    }();
    (void)installed;
}

} // namespace

QFont MakeSongFont(qreal pointSize)
{
    InstallSubstitution();
    QFont font(kSongFamily);
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}
