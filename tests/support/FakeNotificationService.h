#pragma once

#include "platform/NotificationService.h"

#include <QList>

// Answers at once as a server with the given capabilities and records every banner.
class FakeNotificationService final : public NotificationService {
public:
    explicit FakeNotificationService(QStringList capabilities = {u"body"_qs, u"actions"_qs})
        : m_capabilities(std::move(capabilities))
    {
    }

    void queryServer(const QObject *, ServerCallback done) override
    {
        NotificationServerAnswer answer;
        answer.owner = u":1.1"_qs;
        answer.capabilities = m_capabilities;
        answer.name = u"fake"_qs;
        done(answer);
    }

    void post(const NotificationRequest &request, const QObject *, PostCallback done) override
    {
        posted.append(request);
        done(NotificationPostAnswer{{}, static_cast<quint32>(posted.size())});
    }

    QList<NotificationRequest> posted;

private:
    QStringList m_capabilities;
};
