#pragma once

#include <cstdint>

// A view of the test document: told of every change through the document's update hints
// (CHemraDoc::UpdateAllViews), on the UI thread. Hints 11 and 14 are questions: their
// payload is an int, 0 on entry, that a view answers by setting it non-zero.
class IDocumentView
{
public:
    virtual ~IDocumentView() = default;
    virtual void OnUpdate(IDocumentView *sender, int hint, void *payload) = 0;

    // The position index carried by hints 1 and 4, and read back.
    static void *IndexPayload(int index) { return reinterpret_cast<void *>(std::intptr_t(index)); }
    static int PayloadIndex(void *payload) { return int(reinterpret_cast<std::intptr_t>(payload)); }
};
