#pragma once

#include "document/IDocumentDialogs.h"

class CHemraApp;

// The application's side of the document's IDocumentDialogs: the wait dialog, the one-value
// input, the automatic cleaning policy and record printing, over the main window.
class CDocumentDialogs final : public IDocumentDialogs
{
public:
    explicit CDocumentDialogs(CHemraApp &app) : m_app(app) {}

    std::unique_ptr<IWaitDialog> NewWaitDialog(const QString &caption) override;
    std::optional<int> AskNumber(const QString &prompt, int value) override;
    bool RunAutoClean(int &samples, int &times) override;
    void PrintRecord(CHemraRecordset &record) override;
    void SetWaitCursor(bool on) override;
    int CurrentLevel() const override;

private:
    CHemraApp &m_app;
};
