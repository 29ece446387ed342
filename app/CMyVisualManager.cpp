#include "app/CMyVisualManager.h"

#include <QApplication>
#include <QStyleFactory>

QPalette CMyVisualManager::PaletteFor(quint32 clrAppearance)
{
    const QColor appearance(int(clrAppearance & 0xFF), int((clrAppearance >> 8) & 0xFF),
                            int((clrAppearance >> 16) & 0xFF));
    QPalette palette(appearance);
    // Text fields and lists stay white, as on the pack's bars; the selection takes a
    // darker shade of the appearance colour. Greyed entries keep the palette's own grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, appearance.lighter(106));
        palette.setColor(group, QPalette::Highlight, appearance.darker(160));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
    return palette;
}

void CMyVisualManager::Apply(quint32 clrAppearance)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(PaletteFor(clrAppearance));
}
