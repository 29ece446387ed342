#pragma once

#include "document/CHemraDoc.h"
#include "document/IDocumentView.h"
#include "document/QCSelection.h"

#include <QStringList>

// A view that keeps the quality-control hints it is told, as "hint" or "hint:object"
// (the batch number of 21, the range of 18, the index of 19 and 20, "set" for a 16 with
// an object).
struct QcHintView : IDocumentView
{
    QStringList hints;
    void OnUpdate(IDocumentView *, int hint, void *payload) override
    {
        switch (hint) {
        case CHemraDoc::HINT_QC_CHANGED:
            hints << (payload ? QString("16:set") : QString("16"));
            break;
        case CHemraDoc::HINT_QC_RANGE: {
            const auto *r = static_cast<const QCRange *>(payload);
            hints << QString("18:%1-%2").arg(r->from).arg(r->to);
            break;
        }
        case CHemraDoc::HINT_QC_POINT_DELETED:
        case CHemraDoc::HINT_QC_POINT_CHANGED:
            hints << QString("%1:%2").arg(hint).arg(PayloadIndex(payload));
            break;
        case CHemraDoc::HINT_QC_BATCH_ADDED:
            hints << "21:" + *static_cast<const QString *>(payload);
            break;
        default:
            if (hint >= 15 && hint <= 21)
                hints << QString::number(hint);
        }
    }
};
