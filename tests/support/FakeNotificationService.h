#pragma once

#include "platform/NotificationService.h"

#include <QList>

#include <utility>

// Answers at once as a server with the given capabilities and records every banner.
class FakeNotificationService final : public NotificationService {
public:
    explicit FakeNotificationService(QStringList capabilities = {QStringLiteral("body"), QStringLiteral("actions")})
        : m_capabilities(std::move(capabilities))
    {
    }

    void queryServer(const QObject *, ServerCallback done) override
    {
        NotificationServerAnswer answer;
        answer.owner = owner;
        answer.capabilities = m_capabilities;
        answer.name = QStringLiteral("fake");
        done(answer);
    }

    void post(const NotificationRequest &request, const QObject *, PostCallback done) override
    {
        posted.append(request);
        const auto id = static_cast<quint32>(posted.size());
        if (holdPosts)
            m_heldPosts.append({id, std::move(done)});
        else
            done(NotificationPostAnswer{{}, id, owner});
    }

    // Answers the held posts, from the owner of now: the bus hands a call to whoever owns the name.
    void releasePosts()
    {
        for (const auto &[id, done] : std::exchange(m_heldPosts, {}))
            done(NotificationPostAnswer{{}, id, owner});
    }

    QList<NotificationRequest> posted;
    // The bus name the answers come from.
    QString owner = QStringLiteral(":1.1");
    // While set, post answers wait until releasePosts().
    bool holdPosts = false;

private:
    QStringList m_capabilities;
    QList<std::pair<quint32, PostCallback>> m_heldPosts;
};
