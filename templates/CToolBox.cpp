/*
 * Builds the object bar from pages of checkable buttons and remembers which one was clicked last.
 * AddToolPage comes first; AddTool then puts a button on that page and stores its factory and
 * label in m_tools under the same page and button numbers. A click records those numbers before
 * ToolClicked goes out, so a receiver can read them and fetch the factory. The lookups take the
 * button first and the page second, and answer null, empty or 0 for numbers out of range.
 */
#include "templates/CToolBox.h"

#include <QButtonGroup>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The three tool images: a pointer, a field, a chart.
QIcon ToolImage(int image)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    if (image == 0) {
        const QPointF arrow[] = {{3, 1}, {3, 13}, {6, 10}, {9, 15}, {11, 14}, {8, 9}, {12, 9}};
        painter.setBrush(Qt::white);
        painter.drawPolygon(arrow, 7);
    } else if (image == 1) {
        painter.setBrush(QColor(255, 255, 200));
        painter.drawRect(1, 4, 14, 8);
        painter.drawLine(4, 8, 12, 8);
    } else {
        painter.setBrush(Qt::white);
        painter.drawRect(1, 1, 14, 14);
        painter.setPen(QPen(Qt::blue, 1.5));
        painter.drawPolyline(QPolygonF({{2, 13}, {6, 7}, {9, 9}, {14, 3}}));
    }
    return QIcon(pixmap);
}

} // namespace

CToolBox::CToolBox(QWidget *parent) : QToolBox(parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
}

int CToolBox::AddToolPage(const QString &name)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addStretch();
    addItem(page, name);
    // Kept in step with addItem: the index returned here also serves widget(page), so pages have
    // to be added through this method.
    m_tools.emplace_back();
    return int(m_tools.size()) - 1;
}

int CToolBox::AddTool(int page, const QString &label, int image, ToolFactory factory)
{
    if (page < 0 || page >= int(m_tools.size()))
        return -1;
    QWidget *pageWidget = widget(page);
    auto *button = new QToolButton(pageWidget);
    button->setText(label);
    button->setToolTip(label);
    button->setIcon(ToolImage(image));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = static_cast<QVBoxLayout *>(pageWidget->layout());
    // The stretch stays last and keeps the buttons at the top: with two buttons the count is 3, so
    // the third goes in at 2.
    layout->insertWidget(layout->count() - 1, button);
    m_group->addButton(button);
    const int index = int(m_tools[page].size());
    m_tools[page].push_back({button, factory, label});
    connect(button, &QToolButton::clicked, this, [this, index, page] {
        m_lastTool = index;
        m_lastPage = page;
        emit ToolClicked();
    });
    return index;
}

void CToolBox::SelectTool(int button, int page)
{
    // Checking a button in code emits no clicked signal, so ToolClicked is not sent and the last
    // clicked tool and page stay as they were.
    if (QAbstractButton *b = ToolButton(button, page)) {
        b->setChecked(true);
        setCurrentIndex(page);
    }
}

ToolFactory CToolBox::GetToolFactory(int button, int page) const
{
    if (page < 0 || page >= int(m_tools.size()) || button < 0 || button >= int(m_tools[page].size()))
        return nullptr;
    return m_tools[page][button].factory;
}

QString CToolBox::GetToolLabel(int button, int page) const
{
    if (page < 0 || page >= int(m_tools.size()) || button < 0 || button >= int(m_tools[page].size()))
        return {};
    return m_tools[page][button].label;
}

QAbstractButton *CToolBox::ToolButton(int button, int page) const
{
    if (page < 0 || page >= int(m_tools.size()) || button < 0 || button >= int(m_tools[page].size()))
        return nullptr;
    return m_tools[page][button].button;
}

int CToolBox::ToolCount(int page) const
{
    return page >= 0 && page < int(m_tools.size()) ? int(m_tools[page].size()) : 0;
}
