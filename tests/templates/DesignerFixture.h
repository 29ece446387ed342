#pragma once

#include "TemplateFixture.h"
#include "support/WidgetInput.h"
#include "templates/CPTUndo.h"
#include "templates/CPTView.h"
#include "templates/PTClipboard.h"

#include <QApplication>
#include <QScrollBar>

// Millimetres per pixel of a 96-dpi screen, as the view computes them.
inline constexpr float kMm96 = 0.2646f;

// A template with a view of a fixed client size at 100 %, the page corner at a known pixel.
class DesignerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTemplateClasses();
        view = std::make_unique<CPTView>(&doc, nullptr, kMm96);
        const int sb = view->verticalScrollBar()->sizeHint().width();
        const int sbh = view->horizontalScrollBar()->sizeHint().height();
        view->resize(800 + sb, 600 + sbh);
        view->show();
        view->OnInitialUpdate();
        view->SetZoomText(QStringLiteral("100"));
        // Page corner at (100, 100) of the client: the canvas origin, not scrolled.
        view->SetScrollPos(QPoint(0, 0));
    }

    // A rectangle of the template at x, y, w, h millimetres.
    CPTRect *addRect(float x, float y, float w, float h)
    {
        auto rect = std::make_unique<CPTRect>();
        rect->SetBoundsXYWH(x, y, w, h, 0);
        CPTRect *raw = rect.get();
        doc.m_objects.push_back(std::move(rect));
        return raw;
    }
    CPTLine *addLine(float x1, float y1, float x2, float y2)
    {
        auto line = std::make_unique<CPTLine>();
        line->x1 = x1;
        line->y1 = y1;
        line->x2 = x2;
        line->y2 = y2;
        CPTLine *raw = line.get();
        doc.m_objects.push_back(std::move(line));
        return raw;
    }
    QPoint px(float xMm, float yMm) const { return view->PageToClient(QPointF(xMm, yMm)).toPoint(); }
    QWidget *vp() const { return view->viewport(); }

    CPTDoc doc;
    std::unique_ptr<CPTView> view;
};
