#pragma once

#include "app/Log.h"
#include "cli/CLIRunner.h"
#include "common/Text.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>

// The entity query over a list of handles that the tool prints (friends, pending requests): it offers the
// handles, searches them and resolves stored identifiers. It keeps no cache, so every call runs the tool
// anew; a failed run counts as an empty list, with one error line, and never reaches the caller.
//
// `Source` gives `Entity`, `Response` (the answer record), `arguments()`, `handles(response)` and
// `failureLine()`, the start of the error line.
template<typename Source>
class HandleQuery {
public:
    using Entity = typename Source::Entity;

    // The requested identifiers that are among the handles, in the request's order with its duplicates
    // (case-sensitive); every requested one, unchecked, when the list is empty or the tool failed.
    QCoro::Task<QList<Entity>> entities(QStringList identifiers) const
    {
        const QStringList handles = co_await allHandles();
        const QSet<QString> known(handles.cbegin(), handles.cend());
        QList<Entity> found;
        for (const QString &identifier : std::as_const(identifiers)) {
            if (known.isEmpty() || known.contains(identifier))
                found.append(Entity{identifier});
        }
        co_return found;
    }

    // Every handle, in the tool's order.
    QCoro::Task<QList<Entity>> suggestedEntities() const { co_return toEntities(co_await allHandles()); }

    // The handles whose lower-cased form contains the search text, once trimmed of white space and newlines,
    // then of "@" at both ends, then lower-cased; all of them for a text that trims to nothing.
    QCoro::Task<QList<Entity>> entitiesMatching(QString text) const
    {
        const QString needle =
            Text::trimCharacters(Text::trimWhitespaceAndNewlines(text), QStringLiteral("@")).toLower();
        const QStringList handles = co_await allHandles();
        if (needle.isEmpty())
            co_return toEntities(handles);
        QStringList matching;
        for (const QString &handle : handles) {
            if (handle.toLower().contains(needle))
                matching.append(handle);
        }
        co_return toEntities(matching);
    }

    CLIRunner cli;

private:
    QCoro::Task<QStringList> allHandles() const
    {
        try {
            co_return Source::handles(co_await cli.runJSON<typename Source::Response>(Source::arguments()));
        } catch (const CLIError &error) {
            Log::intents().error(Source::failureLine() + error.description());
        } catch (const std::exception &error) {
            Log::intents().error(Source::failureLine() + QString::fromUtf8(error.what()));
        }
        co_return QStringList();
    }

    static QList<Entity> toEntities(const QStringList &handles)
    {
        QList<Entity> entities;
        entities.reserve(handles.size());
        for (const QString &handle : handles)
            entities.append(Entity{handle});
        return entities;
    }
};
