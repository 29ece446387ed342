/*
 * Offers fixed line widths, whose ids carry the width, and an entry that asks for one.
 */
#include "templates/CLineWidthMenu.h"

#include "templates/CPTBase.h"
#include "templates/LineMenuItem.h"
#include "widgets/CInputDlg.h"

CLineWidthMenu::CLineWidthMenu(QWidget *parent) : QMenu(parent)
{
    const qreal pixelsPerMm = logicalDpiY() / 25.4;
    // An id is 100 plus the width in hundredths of a millimetre: 150 is 0.5 mm, about 1.89 pixels
    // at 96 dpi.
    for (int id : kIds)
        AddLineMenuItem(this, id, (id - 100) / 100.0 * pixelsPerMm, Qt::SolidLine);
    addSeparator();
    addAction(QStringLiteral("自定义..."))->setData(kCustomId);
    ForwardLineMenuClicks(this);
}

int CLineWidthMenu::Result(QAction *chosen, const std::function<int(QDialog &)> &prompt)
{
    if (!chosen)
        return -1;
    const int id = chosen->data().toInt();
    if (id != kCustomId)
        return id - 100;
    // The dialog works on this variable through its address, so it is declared first and read
    // after acceptance.
    QVariant value = 0.8f;
    CInputDlg dialog(&value, QStringLiteral("请输入线宽(mm):"), parentWidget());
    // A template holds a width of at most this; the hundredths below stay an int.
    dialog.SetRange(0.0, CPTBase::kMaxValueMm);
    const int result = prompt ? prompt(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return -1;
    // The conversion cuts off fractions: 0.125 mm becomes 12.
    return int(value.toFloat() * 100);
}

int CLineWidthMenu::Track(QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec,
                          const std::function<int(QDialog &)> &prompt)
{
    return Result(RunLineMenu(*this, at, exec), prompt);
}
