#pragma once

#include "app/IFrameDocument.h"

class CHemraDoc;
class IPaneView;

// The main frame's view of the test document: the frame is written against IFrameDocument
// so that it also works without a document, and this passes its calls on.
class CFrameDocumentLink final : public IFrameDocument
{
public:
    explicit CFrameDocumentLink(CHemraDoc &document) : m_doc(document) {}

    bool QueueTest(int position, quint32 code, int serial, bool openRecord, bool advanceSerial) override;
    void CancelTest(int position) override;
    void KickQueue() override;
    bool CanCloseFrame() override;
    void UpdateAllViews(IDocumentView *sender, int hint, void *payload = nullptr) override;
    void RefreshRecord(int testDataId) override;
    bool HasCommand() const override;
    bool IsQueueEmpty() const override;
    float GetTemperature() const override;
    void SetTemperature(float celsius) override;
    std::optional<quint32> GetLiquid() const override;
    void ShowVersions(QStringList &lines) const override;
    // The document's commands that reach the screens: "报警确认" (32874, also posted by the
    // liquid-level alert when it goes) stops the alarm sound; the test starts 32888, 32889,
    // 32915 and 32916 (F5 to F8) and the cleanings 32876 and 32911 (F9, F10) run the
    // operation pane's operations on single-position models, and 32888 and 32889 the batch
    // entry on autosampler models. The autosampler cleanings and the document's other
    // commands come with its threads.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

private:
    // The pane when it exists and is enabled, else null.
    IPaneView *UsablePane() const;
    void BatchEntry(int kind);

    CHemraDoc &m_doc;
};
