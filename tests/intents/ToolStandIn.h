#pragma once

#include "cli/CLIRunner.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

// The quillmote tool stand-in as the application finds it (QUILLMOTE_BIN), with a scenario file that a
// test rewrites between runs and the record of every run's arguments.
class ToolStandIn {
public:
    ToolStandIn()
    {
        qputenv("QUILLMOTE_BIN", QFile::encodeName(TestSupport::fixture(QStringLiteral("quillmote"))));
        qputenv("QUILLMOTE_STANDIN_SCENARIO", QFile::encodeName(scenarioPath()));
        qputenv("QUILLMOTE_STANDIN_RECORD", QFile::encodeName(recordPath()));
        CLIRunner::forgetKeptInvocation();
    }

    // A JSON object text: subcommand → answer (tests/fixtures/quillmote/README.md). Forgets earlier runs.
    void setScenario(const QByteArray &scenario)
    {
        QFile file(scenarioPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(scenario) != scenario.size())
            qFatal("cannot write the scenario");
        QFile::remove(recordPath());
    }

    // The argument list of every run since the last scenario, in order.
    QList<QStringList> runs() const
    {
        QList<QStringList> runs;
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return runs;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList arguments;
            for (const QJsonValue &argument : QJsonDocument::fromJson(line).array())
                arguments.append(argument.toString());
            runs.append(arguments);
        }
        return runs;
    }

private:
    QString scenarioPath() const { return m_dir.filePath(QStringLiteral("scenario.json")); }
    QString recordPath() const { return m_dir.filePath(QStringLiteral("runs.jsonl")); }

    QTemporaryDir m_dir;
};
