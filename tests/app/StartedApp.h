#pragma once

#include "AppFixture.h"
#include "FakeDocument.h"

#include "model/AppSettings.h"

// A workstation started on an autosampler model with the delivered databases, its frame
// over a fake document, no login prompt and a cleared prompter.
class StartedApp : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
        app.document = &doc;
        ASSERT_TRUE(app.InitInstance({"/Type", "Bexani"}));
        prompter().clear();
    }

    FakeDocument doc;
    TestApp app;
};
