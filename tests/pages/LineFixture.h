#pragma once

#include "PageFixture.h"

#include "sim/SimAnalyser.h"
#include "sim/SimUnits.h"

#include <QCoreApplication>
#include <QTimer>

// The analyser's configured units on the simulated line over a pseudo-terminal, which the
// connection options name; a run that never ends fails the test instead of hanging it.
class LineFixture : public PageFixture
{
protected:
    explicit LineFixture(const QByteArray &unitLetters) : line(unitLetters), units(unitLetters), m_letters(unitLetters)
    {
    }
    void SetUp() override
    {
        PageFixture::SetUp();
        for (char u : m_letters)
            units.setMemory(u, SimUnits::configuredImage(u));
        units.install(line);
        line.start();
        options.bFixedPort = true;
        options.strPort = line.portPath();
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(60000);
    }
    void TearDown() override
    {
        watchdog.stop();
        if (doc)
            doc->SetCommand(nullptr);
        line.stop();
        PageFixture::TearDown();
    }

    SimAnalyser line;
    SimUnits units;
    QTimer watchdog;

private:
    QByteArray m_letters;
};
