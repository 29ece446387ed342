#pragma once

#include "app/IFrameDocument.h"

class CHemraDoc;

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
    QString TakeStatusLine() override;
    // The document's commands and their enabling rules.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

private:
    CHemraDoc &m_doc;
};
