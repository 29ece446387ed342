#pragma once

class CHemraRecordset;
class QPainter;

// What every template object draws with: the painter, whose world units are page
// millimetres; whether the designer draws the page (objects then rebuild their hit
// regions and show sample texts); and the TestData record whose current row the
// record-bound objects show, or none. The caller owns all three.
struct PTDrawContext
{
    QPainter *graphics = nullptr;
    bool designMode = false;
    CHemraRecordset *record = nullptr;
};
