#pragma once

#include "platform/ICommandTarget.h"

#include <QStringList>
#include <QtGlobal>
#include <optional>

class IDocumentView;

// What the main frame uses of the test document. Only QtCore types, so the document can
// implement it as it stands. The frame also works without a document (a null pointer).
class IFrameDocument : public ICommandTarget
{
public:
    // Update hints the frame sends.
    static constexpr int HINT_SHOW_QUERY = 9;
    static constexpr int HINT_SHOW_QC = 15;

    ~IFrameDocument() override = default;

    // code: low 16 bits the test kind, high 16 bits the channel; serial -1: the next one.
    virtual bool QueueTest(int position, quint32 code, int serial, bool openRecord, bool advanceSerial) = 0;
    virtual void CancelTest(int position) = 0;
    virtual void KickQueue() = 0;
    // False keeps the workstation open.
    virtual bool CanCloseFrame() = 0;
    virtual void UpdateAllViews(IDocumentView *sender, int hint, void *payload = nullptr) = 0;
    // The views show the record again when it is the current one.
    virtual void RefreshRecord(int testDataId) = 0;

    // The analyser's command object exists (the analyser is connected).
    virtual bool HasCommand() const = 0;
    // The run queue has no entry.
    virtual bool IsQueueEmpty() const = 0;
    // The measuring cell's temperature in °C; peers set it on models without their own.
    virtual float GetTemperature() const = 0;
    virtual void SetTemperature(float celsius) = 0;
    // The liquid-sensor bits; none until the first reading.
    virtual std::optional<quint32> GetLiquid() const = 0;
    // The units' version lines (only while a command object exists).
    virtual void ShowVersions(QStringList &lines) const = 0;
    // A line for the status bar (given once), or nothing.
    virtual QString TakeStatusLine() { return {}; }
};
