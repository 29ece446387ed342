#pragma once

#include <QMenu>
#include <functional>

class QDialog;

// The line-width popup of the designer: eight widths drawn as lines, and "自定义...".
// Items are 80 x 20 pixels, drawn with QPainter. The result is the width in hundredths of
// a millimetre, or -1 when dismissed or cancelled.
class CLineWidthMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr int kCustomId = 30000;
    static constexpr int kIds[8] = {100, 120, 150, 180, 200, 220, 250, 300};

    explicit CLineWidthMenu(QWidget *parent = nullptr);
    // Shows the popup at the screen point; exec runs it (null: QMenu::exec), prompt runs
    // the "自定义..." dialog (null: exec).
    int Track(QPoint at, const std::function<QAction *(QMenu &, QPoint)> &exec = {},
              const std::function<int(QDialog &)> &prompt = {});
    // The choice of an item of this menu, as Track gives it.
    int Result(QAction *chosen, const std::function<int(QDialog &)> &prompt = {});
};
