#pragma once

#include "templates/TemplateClasses.h"

#include <QToolBox>
#include <vector>

class QAbstractButton;
class QButtonGroup;

// Creates a group of template objects at (x, y) millimetres for a tool's label.
using ToolFactory = void (*)(PTObjectList &list, const QString &label, float x, float y);

// The designer's object bar: pages of tools, each a ready-made group of template objects.
// Every tool button of every page shares one exclusive group, so one tool is armed.
class CToolBox : public QToolBox
{
    Q_OBJECT

public:
    explicit CToolBox(QWidget *parent = nullptr);

    // A new page; its index.
    int AddToolPage(const QString &name);
    // A tool on a page (image 0 pointer, 1 field, 2 chart); its index on the page.
    int AddTool(int page, const QString &label, int image, ToolFactory factory);
    void SelectTool(int button, int page);
    ToolFactory GetToolFactory(int button, int page) const;
    QString GetToolLabel(int button, int page) const;
    QAbstractButton *ToolButton(int button, int page) const;
    int ToolCount(int page) const;
    int LastClickedTool() const { return m_lastTool; }
    int LastClickedPage() const { return m_lastPage; }

signals:
    void ToolClicked();

private:
    struct Tool
    {
        QAbstractButton *button;
        ToolFactory factory;
        QString label;
    };
    QButtonGroup *m_group;
    std::vector<std::vector<Tool>> m_tools;
    int m_lastTool = 0, m_lastPage = 0;
};
