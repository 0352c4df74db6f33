#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The tool stand-in's web server on a free loopback port, scripted through a scenario file that can be
// rewritten while it runs. Points this process (and every child it starts) at it: QUILLMOTE_WEB_PORT,
// QUILLMOTE_STANDIN_SCENARIO, QUILLMOTE_STANDIN_REQUESTS and QUILLMOTE_STANDIN_RECORD.
class StandInWeb {
public:
    StandInWeb();
    ~StandInWeb();

    quint16 port() const { return m_port; }
    QString dir() const { return m_dir.path(); }

    // Replaces the "web" answer's "serve" object: {"state": …, "status": …, "silent": …, "endStreams": …}.
    void serve(const QJsonObject &serve);
    void serveState(const QJsonObject &state) { serve({{QStringLiteral("state"), state}}); }
    // Replaces the whole "web" answer, e.g. {"sleep": 3600} for a tool that never serves.
    void answerWeb(const QJsonObject &answer);

    // Runs `quillmote web --port <port>` as this test's own child, until stop() or the end of the test.
    bool start();
    void stop();
    // Waits until GET /api/state answers status 200.
    bool waitUntilAnswering() const;

    // Every request the server received, as "GET /api/state", oldest first.
    QStringList requests() const;
    qsizetype count(const QString &request) const { return requests().count(request); }
    // Every argument list the stand-in was run with, as compact JSON arrays.
    QStringList invocations() const;

private:
    void writeScenario(const QJsonObject &web);

    QTemporaryDir m_dir;
    quint16 m_port;
    QJsonObject m_web;
    std::unique_ptr<QProcess> m_process;
};

// A message of the state document, the way the server writes it.
QJsonObject message(const QString &id, const QString &peer, const QString &createdAt, const QString &text = {});
QJsonObject contact(const QString &handle, const QString &fingerprint = QStringLiteral("SHA256:x"));
// {"self": …, "contacts": …, "messages": …}
QJsonObject stateDocument(const QList<QJsonObject> &contacts, const QList<QJsonObject> &messages);
