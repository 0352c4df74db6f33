#pragma once

#include "state/StateModels.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The preview window's built-in account and conversations: one JSON text read with the state document's
// own record readers, its message times counted back from the moment it is built.
namespace NativeSampleData {

// The sample as the preview's model takes it. Stricter than PanelState: every key is required and one
// element that does not read fails the whole sample.
struct SampleState {
    SelfInfo selfInfo;
    QList<Contact> contacts;
    QList<Message> messages;
    QList<PendingConnect> pending;

    // `error` receives what did not read.
    static std::optional<SampleState> decode(const QByteArray &json, QString *error = nullptr);
};

// The sample built at the first use, kept for the life of the process. A sample that no longer reads
// is a programming error and stops the program.
const SampleState &state();

// The sample's JSON text with its times counted back from `now`, in the calendar of `now`'s time zone.
QByteArray jsonAt(const QDateTime &now);

} // namespace NativeSampleData
