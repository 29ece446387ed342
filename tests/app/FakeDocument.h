/*
 * Stands in for the document, so that a frame can be tested without one that connects to an
 * instrument. The first public fields are the answers the frame gets, which a test sets
 * beforehand; the lists and counters after them keep the frame's requests in the order they came.
 * Apart from the temperature, which can also be set through the interface, requests do not change
 * the answers.
 */
#pragma once

#include "app/IFrameDocument.h"

#include <QList>
#include <QPair>
#include <atomic>

// The document as the frame sees it, recording what the frame asks of it.
class FakeDocument : public IFrameDocument
{
public:
    struct Queued
    {
        int position;
        quint32 code;
        int serial;
        bool openRecord;
        bool advance;
    };

    bool hasCommand = true;
    bool queueEmpty = true;
    // With 3, positions 0 to 2 are queued and 3 is refused; any negative value accepts every
    // position.
    int refuseFrom = -1;   // QueueTest refuses this position and above
    bool canClose = true;
    float temperature = 37.0f;
    std::optional<quint32> liquid;
    QStringList versions{QStringLiteral("Test unit 2.10"), QStringLiteral("Motor unit 1.04")};

    QList<Queued> queued;
    QList<int> cancelled;
    QList<int> hints;
    QList<float> temperaturesSet;
    int kicks = 0;
    QList<int> refreshed;
    std::atomic<int> refreshCount{0};
    int closeQuestions = 0;

    bool QueueTest(int position, quint32 code, int serial, bool openRecord, bool advance) override
    {
        // A refused test is not recorded, so queued holds just the accepted ones.
        if (refuseFrom >= 0 && position >= refuseFrom)
            return false;
        queued << Queued{position, code, serial, openRecord, advance};
        return true;
    }
    void CancelTest(int position) override { cancelled << position; }
    void KickQueue() override { ++kicks; }
    bool CanCloseFrame() override
    {
        ++closeQuestions;
        return canClose;
    }
    void UpdateAllViews(IDocumentView *, int hint, void *) override { hints << hint; }
    // Atomic: a module's thread checks it after its send returned.
    void RefreshRecord(int testDataId) override
    {
        // The entry goes in before the counter rises, so a thread that sees the new count can rely
        // on the entry being there.
        refreshed << testDataId;
        ++refreshCount;
    }
    bool HasCommand() const override { return hasCommand; }
    bool IsQueueEmpty() const override { return queueEmpty; }
    float GetTemperature() const override { return temperature; }
    void SetTemperature(float celsius) override
    {
        temperature = celsius;
        temperaturesSet << celsius;
    }
    std::optional<quint32> GetLiquid() const override { return liquid; }
    void ShowVersions(QStringList &lines) const override { lines << versions; }
    // Claims no command, and the frame has to deal with each one itself.
    bool OnCommand(int) override { return false; }
    bool OnUpdateCommand(int, CommandState &) override { return false; }
};
