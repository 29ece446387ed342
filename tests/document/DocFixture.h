#pragma once

#include "analyser/BusFixture.h"
#include "calibration/CaliFixture.h"
#include "document/CHemraDoc.h"
#include "document/IDocumentHost.h"
#include "document/IDocumentView.h"
#include "model/DeliveredDatabases.h"
#include "model/TestRecords.h"
#include "platform/Database.h"
#include "platform/Sound.h"
#include "support/CScriptedPrompter.h"
#include "support/RecordingSound.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <mutex>

// The application's side of the document: the records of the test's Data.mdb.
struct TestHost : IDocumentHost
{
    Database *db = nullptr;
    bool simulated = false;

    std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create) override
    {
        return TestRecords::GetTestRecord(db, serial, date, create, QStringLiteral("tester"));
    }
    int GetNextSerialOfDay(QDate date) override { return TestRecords::GetNextSerialOfDay(db, date); }
    bool IsSimulated() const override { return simulated; }
};

// A command object that only records what the document asks of it.
struct RecordingCmd : CCmd
{
    QStringList &calls;   // outlives the object: its deletion is recorded too

    explicit RecordingCmd(QStringList &log) : CCmd(false), calls(log) {}
    ~RecordingCmd() override { calls << "Deleted"; }
    void Connect(int) override { calls << "Connect"; }
    void Mix(int p) override { calls << QString("Mix %1").arg(p); }
    void AddSample(int p) override { calls << QString("AddSample %1").arg(p); }
    void CleanNeedle(int) override {}
    void Clean(int p, bool capillary, bool async) override
    {
        calls << QString("Clean %1 %2 %3").arg(p).arg(int(capillary)).arg(int(async));
    }
    void StartTest(quint32 code, int p) override { calls << QString("StartTest %1 %2").arg(code, 0, 16).arg(p); }
    bool RunTest(CPointArray *, quint32, CSendTest *, QString *) override { return true; }
    void Enqueue(int p) override { calls << QString("Enqueue %1").arg(p); }
    bool WriteParamsToInstrument() override { return true; }
    bool LoadParamsFromInstrument() override { return true; }
    void Close() override { calls << "Close"; }
};

// The document with the seams of its threads recorded.
class TestDoc : public CHemraDoc
{
public:
    using CHemraDoc::CHemraDoc;
    using CHemraDoc::StartMonitor;
    QStringList seams;
    std::function<void(TestDoc &)> onConnect;
    bool realConnect = false;      // the connection is made as in the program
    bool realInit = false;         // the initialisation runs as in the program
    bool realInitThread = false;   // and so does the initialisation thread

protected:
    bool Connect() override
    {
        seams << "Connect";
        if (realConnect)
            return CHemraDoc::Connect();
        if (onConnect)
            onConnect(*this);
        return pCmd != nullptr;
    }
    void OnInitInstrument() override
    {
        seams << "Init";
        if (realInit)
            CHemraDoc::OnInitInstrument();
    }
    void StartInitThread() override
    {
        seams << "StartInitThread";
        if (realInitThread)
            CHemraDoc::StartInitThread();
    }

public:
    void SetAlarmSound(bool on) override { seams << (on ? "AlarmOn" : "AlarmOff"); }
};

// A view that keeps every hint and answers the two questions as told.
struct RecordingView : IDocumentView
{
    QList<QPair<int, int>> hints;   // hint, index payload (or -1)
    QList<CPointF> readings;        // hint 13
    QList<CPointF> livePoints;      // hint 5
    bool liveView = false;          // answers hint 11
    bool cleansItself = false;      // answers hint 14

    void OnUpdate(IDocumentView *, int hint, void *payload) override
    {
        switch (hint) {
        case CHemraDoc::HINT_POSITION_STATE:
        case CHemraDoc::HINT_SERIAL_CHANGED:
        case CHemraDoc::HINT_RESULT_STORED:
            hints.append({hint, PayloadIndex(payload)});
            return;
        case CHemraDoc::HINT_IS_LIVE_VIEW:
            if (liveView)
                *static_cast<int *>(payload) = 1;
            break;
        case CHemraDoc::HINT_BEFORE_AUTOCLEAN:
            if (cleansItself)
                *static_cast<int *>(payload) = 1;
            break;
        case CHemraDoc::HINT_LIVE_READING:
            readings.append(*static_cast<CPointF *>(payload));
            break;
        case CHemraDoc::HINT_LIVE_POINT:
            livePoints.append(*static_cast<CPointF *>(payload));
            break;
        }
        hints.append({hint, -1});
    }
    QList<int> kinds() const
    {
        QList<int> list;
        for (const auto &h : hints)
            list << h.first;
        return list;
    }
};

// The status texts of the running test ("hemra.status").
class StatusCapture
{
public:
    StatusCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("hemra.status.debug=true"));
        s_self = this;
        m_previous = qInstallMessageHandler(&StatusCapture::handler);
    }
    ~StatusCapture()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList texts() const
    {
        std::lock_guard lock(m_mutex);
        // A list of its own: a shared one would be reallocated by the next logging thread
        // behind Qt's back, which the thread checker cannot follow.
        QStringList copy;
        copy.reserve(m_texts.size());
        for (const QString &text : m_texts)
            copy << text;
        return copy;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (s_self && context.category && QByteArray(context.category) == "hemra.status") {
            std::lock_guard lock(s_self->m_mutex);
            s_self->m_texts << text;
        }
    }
    static inline StatusCapture *s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;   // a standard one, so the thread checker sees it
    QStringList m_texts;
};

// A document on the test's Data.mdb with a recording command object, a calibration of the
// calibration tests' Newtonian standards, recorded hints, beeps and status texts.
class DocFixture : public BusFixture
{
protected:
    void SetUp() override
    {
        BusFixture::SetUp();
        DeliveredDatabases::CreateMissing(TestEnv::programFolder());
        data.Open(TestEnv::programFolder() + "Data.mdb");
        CHemraRecordset::SetMainDatabase(&data);
        CHemraRecordset::SetRecordSavedSink([this](int id) { announced.push_back(id); });
        host.db = &data;
    }
    void TearDown() override
    {
        doc.reset();
        CHemraRecordset::SetRecordSavedSink(nullptr);
        CHemraRecordset::SetMainDatabase(nullptr);
        BusFixture::TearDown();
    }

    // A document for the model: a recording command object unless told otherwise, and a
    // calibration that reads decay rate r as viscosity r / 4.
    TestDoc &makeDoc(const char *model, bool withCmd = true)
    {
        doc.reset();
        modelScope.reset();   // restores the initial row: the new scope must come after
        modelScope = std::make_unique<CaliFixture::ModelScope>(model);
        doc = std::make_unique<TestDoc>(host);
        doc->AddView(&view);
        doc->pCalibration = std::make_unique<CCaliTesmar>();
        CaliFixture::addNewtonianStandards(*doc->pCalibration, {2, 5, 10, 20, 40});
        doc->pCalibration->SetMapNominal(0, 1.0f);
        doc->pCalibration->SetMapNominal(1, 2.0f);
        doc->pCalibration->SetMapMeasured(0, 1000.0f);
        doc->pCalibration->SetMapMeasured(1, 2000.0f);
        if (withCmd) {
            auto owned = std::make_unique<RecordingCmd>(calls);
            cmd = owned.get();
            doc->pCmd = std::move(owned);
        }
        return *doc;
    }

    // The stored record of a sample number today, or null.
    std::unique_ptr<CHemraRecordset> record(int serial)
    {
        return host.GetTestRecord(serial, QDate::currentDate(), false);
    }
    CScriptedPrompter &prompter() { return TestEnv::prompter(); }

    Database data;
    TestHost host;
    std::vector<int> announced;
    RecordingSound sound;
    SoundOverride useSound{sound};
    StatusCapture status;
    RecordingView view;
    QStringList calls;   // of the recording command object
    std::unique_ptr<CaliFixture::ModelScope> modelScope;
    std::unique_ptr<TestDoc> doc;
    RecordingCmd *cmd = nullptr;
};
