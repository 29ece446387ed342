/*
 * Draws an ellipse by handing its path to the shape drawing inherited from CPTRect.
 */
#include "templates/CPTCircle.h"

IMPLEMENT_SERIAL(CPTCircle, CPTRect, VERSIONABLE_SCHEMA | 1)

void CPTCircle::Draw(const PTDrawContext &context)
{
    QPainterPath shape;
    shape.addEllipse(box());
    drawShape(context, shape);
}
