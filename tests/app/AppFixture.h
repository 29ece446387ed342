#pragma once

#include "app/CHemraApp.h"
#include "app/CMainFrame.h"
#include "app/IFrameDocument.h"
#include "support/CScriptedPrompter.h"
#include "support/TestEnv.h"

#include <QDialog>
#include <functional>
#include <gtest/gtest.h>

// The application with its modal dialogs scripted: each dialog's caption is recorded and
// the test's handler fills and ends it (by default it is cancelled).
class TestApp : public CHemraApp
{
public:
    std::function<int(QDialog &)> onDialog;
    QStringList dialogs;
    std::function<bool()> onNewDocument;
    IFrameDocument *document = nullptr;
    // The frame's view of the screen: its full-screen width and the Shift key.
    int screenWidth = 1280;
    bool shiftHeld = false;

    using CHemraApp::NotifyPeersLogin;

    // The application's own new-document step (the document's).
    bool BaseNewDocument() { return CHemraApp::OnNewDocument(); }

    int RunModal(QDialog &dialog) override
    {
        dialogs << dialog.windowTitle();
        if (!onDialog)
            return QDialog::Rejected;
        const int result = onDialog(dialog);
        return result;
    }

protected:
    bool OnNewDocument() override { return onNewDocument ? onNewDocument() : true; }
    IFrameDocument *FrameDocument() override { return document ? document : CHemraApp::FrameDocument(); }
    friend class TestFrame;
    std::unique_ptr<CMainFrame> NewMainFrame() override;
};

// The real frame, with the screen width and the Shift key the test sets.
class TestFrame : public CMainFrame
{
public:
    TestFrame(TestApp &app) : CMainFrame(app, app.FrameDocument()), m_test(app) {}

protected:
    int FullScreenWidth() const override { return m_test.screenWidth; }
    bool IsShiftHeld() const override { return m_test.shiftHeld; }

private:
    TestApp &m_test;
};

inline std::unique_ptr<CMainFrame> TestApp::NewMainFrame()
{
    return std::make_unique<TestFrame>(*this);
}

// A test with a fresh program folder and settings store, fast password hashing, and no
// login prompt unless a test asks for it.
class AppFixture : public testing::Test
{
protected:
    void SetUp() override { CUser::SetFastHashingForTests(true); }
    void TearDown() override { CUser::SetFastHashingForTests(false); }

    CScriptedPrompter &prompter() { return TestEnv::prompter(); }
    QString home() const { return TestEnv::programFolder(); }
    CSettingsStore settings{CSettingsStore::kWorkstation};
};

// Ends a dialog through its own accept(), as the OK button would.
template <class Dialog>
int acceptAs(QDialog &dialog, const std::function<void(Dialog &)> &fill)
{
    auto *typed = dynamic_cast<Dialog *>(&dialog);
    if (!typed)
        return QDialog::Rejected;
    fill(*typed);
    typed->accept();
    return typed->result();
}
