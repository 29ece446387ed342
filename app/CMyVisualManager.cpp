#include "app/CMyVisualManager.h"

#include <QApplication>
#include <QStyleFactory>

QPalette CMyVisualManager::PaletteFor(quint32 clrAppearance)
{
    const QColor appearance(int(clrAppearance & 0xFF), int((clrAppearance >> 8) & 0xFF),
                            int((clrAppearance >> 16) & 0xFF));
    QPalette palette(appearance);
    // Text fields and lists stay white, as on the pack's bars; the selection takes a
    // darker shade of the appearance colour.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, appearance.lighter(106));
    palette.setColor(QPalette::Highlight, appearance.darker(160));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    return palette;
}

void CMyVisualManager::Apply(quint32 clrAppearance)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(PaletteFor(clrAppearance));
}
