// Costs of the conversation window's data side over generated state documents of growing size: reading
// the document, and deriving the conversation list from it.
// Usage: state_document [--only TEXT] [message counts…]   (default 1000 10000 100000, 200 peers each);
// --only runs just the measurements whose names contain TEXT, e.g. to count one under callgrind.
//        state_document --peak [message count]   (default 1000000): the peak memory and time of one read
//        of a history of short chat lines; --read [message count]: the same history read by the state client
//        from a server in a child process.

#include "state/ContentNormalizer.h"
#include "state/ConversationIndex.h"
#include "state/StateClient.h"
#include "state/StateModels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int peerCount = 200;

// One generated document: its bytes and its decoded state.
struct Corpus {
    int messages = 0;
    QByteArray json;
    PanelState state;
    QString busiestPeer; // the peer with the most messages
};

std::string peer(int index)
{
    return "agent-" + std::to_string(index % peerCount);
}

// A content of one of the shapes the tool sends, chosen by the message's index.
nlohmann::json content(int index, std::string &type)
{
    type = "chat";
    const std::string n = std::to_string(index);
    switch (index % 20) {
    case 0:
    case 1:
        return {{"parts",
                 {{{"kind", "text"}, {"text", "Here is the patch for issue " + n}},
                  {{"kind", "code"},
                   {"code", "int main() { return " + n + "; }"},
                   {"lang", "cpp"},
                   {"path", "src/main.cpp"}}}}};
    case 2:
        return {{"parts",
                 {{{"kind", "tool_call"},
                   {"name", "grep"},
                   {"args", {{"pattern", "TODO"}, {"path", "/src"}}},
                   {"call_id", "c" + n}}}}};
    case 3:
        return {{"parts",
                 {{{"kind", "tool_result"},
                   {"ok", true},
                   {"call_id", "c" + n},
                   {"result", {{"matches", {1, 2, 3}}, {"truncated", false}}}}}}};
    case 4:
        return {{"parts",
                 {{{"kind", "file"},
                   {"name", "report-" + n + ".pdf"},
                   {"mime", "application/pdf"},
                   {"bytes", 123456 + index}}}}};
    case 5:
        type = "agent.finding";
        return {{"title", "Possible leak in handler " + n}, {"severity", "high"}};
    case 6:
        type = "agent.task.created";
        return {{"name", "Review change " + n}, {"status", "open"}};
    case 7:
        return {{"parts", {{{"kind", "data"}, {"json", {{"build", index}, {"ok", index % 2 == 0}}}}}}};
    default:
        return {{"text", "消息 " + n + ": the quick brown fox jumps over the lazy dog, 已读请回复。"}};
    }
}

// The busiest peer: the one with the most messages.
QString busiestPeer(const PanelState &state)
{
    QHash<QString, int> counts;
    for (const Message &message : state.messages)
        ++counts[message.peer];
    return std::max_element(counts.cbegin(), counts.cend()).key();
}

QByteArray generateDocument(int messageCount)
{
    nlohmann::json contacts = nlohmann::json::array();
    for (int i = 0; i < peerCount; ++i)
        contacts.push_back({{"handle", peer(i)},
                            {"fingerprint", "SHA256:" + std::to_string(i * 7919)},
                            {"status", i % 3 == 0 ? "online" : "offline"}});
    nlohmann::json messages = nlohmann::json::array();
    for (int i = 0; i < messageCount; ++i) {
        std::string type;
        nlohmann::json body = content(i, type);
        const bool out = i % 3 == 0;
        nlohmann::json message = {{"id", "msg-" + std::to_string(i)},
                                  {"peer", peer(i)},
                                  {"direction", out ? "out" : "in"},
                                  {"type", type},
                                  {"createdAt", "2025-03-01T10:" + std::to_string(10 + i % 50) + ":00.123Z"},
                                  {"content", std::move(body)}};
        if (out)
            message["status"] = "delivered";
        messages.push_back(std::move(message));
    }
    const nlohmann::json document = {
        {"self", {{"handle", "me"}, {"fingerprint", "SHA256:me"}}},
        {"contacts", std::move(contacts)},
        {"messages", std::move(messages)},
        {"pending", {{{"handle", "stranger"}, {"fingerprint", "SHA256:x"}}}},
    };
    const std::string text = document.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

Corpus makeCorpus(int messageCount)
{
    Corpus corpus;
    corpus.messages = messageCount;
    corpus.json = generateDocument(messageCount);
    corpus.state = PanelState::decode(corpus.json).value();
    corpus.busiestPeer = busiestPeer(corpus.state);
    if (corpus.state.messages.size() != messageCount)
        qFatal("generated document lost messages");
    return corpus;
}

// One measured operation over a corpus; its result is summed so the work cannot be optimised away.
struct Measurement {
    const char *name;
    std::function<qsizetype(const Corpus &)> run;
};

// The state document: what every 2-second poll and every view update pays.
std::vector<Measurement> documentMeasurements()
{
    return {
        // The floor: the same library's own tree, before any record is read.
        {"reference: nlohmann::json::parse",
         [](const Corpus &corpus) {
             return static_cast<qsizetype>(
                 nlohmann::json::parse(corpus.json.cbegin(), corpus.json.cend())["messages"].size());
         }},
        {"decode /api/state",
         [](const Corpus &corpus) {
             const std::optional<PanelState> state = PanelState::decode(corpus.json);
             return state ? state->messages.size() : 0;
         }},
        {"preview + searchText, every message",
         [](const Corpus &corpus) {
             qsizetype length = 0;
             for (const Message &message : corpus.state.messages) {
                 length += ContentNormalizer::preview(message.type, message.content).size();
                 length += ContentNormalizer::searchText(message.content).size();
             }
             return length;
         }},
    };
}

// The conversation list: what the window derives after every read that brought a new document. Each
// run starts from a new index, as after such a read.
std::vector<Measurement> conversationMeasurements()
{
    return {
        {"sessions",
         [](const Corpus &corpus) {
             const ConversationIndex index(corpus.state.contacts, corpus.state.messages);
             return index.sessions().size();
         }},
        {"filteredSessions \"patch 4\", first search",
         [](const Corpus &corpus) {
             const ConversationIndex index(corpus.state.contacts, corpus.state.messages);
             return index.filtered(QStringLiteral("patch 4")).size();
         }},
        // The next keystroke: the messages' search texts are known from the first search.
        {"filteredSessions \"patch 42\", next search",
         [](const Corpus &corpus) {
             static std::map<const Corpus *, std::unique_ptr<ConversationIndex>> warmed;
             std::unique_ptr<ConversationIndex> &index = warmed[&corpus];
             if (!index) {
                 index = std::make_unique<ConversationIndex>(corpus.state.contacts, corpus.state.messages);
                 index->filtered(QStringLiteral("patch 4"));
             }
             return index->filtered(QStringLiteral("patch 42")).size();
         }},
        {"conversation(for:) busiest peer",
         [](const Corpus &corpus) {
             const ConversationIndex index(corpus.state.contacts, corpus.state.messages);
             return index.conversation(corpus.busiestPeer).size();
         }},
        {"decode + sessions",
         [](const Corpus &corpus) {
             const std::optional<PanelState> state = PanelState::decode(corpus.json);
             const ConversationIndex index(state->contacts, state->messages);
             return index.sessions().size();
         }},
        // A poll whose answer repeats the last one: the bytes are compared and nothing is decoded.
        {"unchanged answer (compare only)",
         [](const Corpus &corpus) {
             const QByteArray copy(corpus.json.constData(), corpus.json.size());
             return static_cast<qsizetype>(copy == corpus.json);
         }},
    };
}

double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timing {
    double best;
    double median;
};

// CPU time of this thread (steadier than wall time on a busy machine) over enough runs to fill about
// half a second, at least 3.
Timing time(const Measurement &measurement, const Corpus &corpus, qsizetype &checksum)
{
    std::vector<double> runs;
    const double start = threadCpuMillis();
    while (runs.size() < 3 || (threadCpuMillis() - start < 500 && runs.size() < 50)) {
        const double before = threadCpuMillis();
        checksum += measurement.run(corpus);
        runs.push_back(threadCpuMillis() - before);
    }
    std::sort(runs.begin(), runs.end());
    return {runs.front(), runs[runs.size() / 2]};
}

// Resident memory in KiB: now, and the peak since the last resetPeak().
qint64 statusKiB(const char *field)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    qint64 value = 0;
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::string_view(line).starts_with(field))
            value = std::atoll(line + std::strlen(field));
    }
    if (status)
        std::fclose(status);
    return value;
}

void resetPeak()
{
    if (std::FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// A history of short chat lines, about 113 bytes a message.
QByteArray shortMessagesDocument(int messageCount)
{
    std::string text = R"({"self":{"handle":"me","fingerprint":"SHA256:me"},"messages":[)";
    for (int i = 0; i < messageCount; ++i) {
        const std::string n = std::to_string(i);
        text.append(i ? "," : "").append(R"({"id":"m)").append(n).append(R"(","peer":")").append(peer(i));
        text.append(R"(","direction":"in","type":"chat","createdAt":"2025-03-01T10:00:00Z","content":{"text":"ok )");
        text.append(n).append(R"("}})");
    }
    text += "]}";
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// One read of a large document as the state client makes it (decode, then the index), in a process that
// holds only its bytes: the memory it adds at its peak and the time it takes.
int measurePeak(int messageCount)
{
    QByteArray json = shortMessagesDocument(messageCount);
    malloc_trim(0);
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuMillis();
    std::optional<PanelState> state = PanelState::decode(json);
    const double decodeMs = threadCpuMillis() - cpuBefore;
    if (!state) {
        std::printf("the document of %d messages does not read\n", messageCount);
        return 1;
    }
    const ConversationIndex index(state->contacts, state->messages);
    const double readMs = threadCpuMillis() - cpuBefore;
    const qint64 wallMs = wall.elapsed();
    const qint64 peak = statusKiB("VmHWM:");
    std::printf("%d messages, %.1f MB: decode %.0f ms, decode + index %.0f ms CPU (%lld ms wall); "
                "memory %.0f MB before, peak %.0f MB (+%.0f MB, %.1fx the document)\n",
                messageCount, static_cast<double>(json.size()) / 1e6, decodeMs, readMs, static_cast<long long>(wallMs),
                static_cast<double>(before) / 1024, static_cast<double>(peak) / 1024,
                static_cast<double>(peak - before) / 1024, static_cast<double>(peak - before) * 1024 / json.size());
    return index.sessions().isEmpty() ? 1 : 0;
}

// The same history read by the state client from a server in a child process, as the window reads it:
// whether it opens, how long the read takes and what it adds to this process at its peak.
int measureRead(int argc, char **argv, int messageCount)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 1;
    const pid_t server = ::fork();
    if (server == 0) {
        const QByteArray body = shortMessagesDocument(messageCount);
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body;
        for (;;) {
            const int connection = ::accept(listener, nullptr, nullptr);
            char request[4096];
            (void)::recv(connection, request, sizeof request, 0);
            for (qsizetype sent = 0, n = 0; sent < answer.size() && n >= 0; sent += n)
                n = ::send(connection, answer.constData() + sent, static_cast<std::size_t>(answer.size() - sent),
                           MSG_NOSIGNAL);
            ::close(connection);
        }
    }
    ::close(listener);
    qputenv("QUILLMOTE_WEB_PORT", QByteArray::number(ntohs(address.sin_port)));
    QCoreApplication app(argc, argv);
    StateClient client;
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QObject::connect(&client, &StateClient::changed, &loop, [&] {
        if (client.connection() != StateClient::Connection::connecting)
            loop.quit();
    });
    client.refresh();
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 wallMs = wall.elapsed();
    const qint64 peak = statusKiB("VmHWM:");
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    std::printf("%d messages read by the state client: %s, %lld messages, %lld ms; memory %.0f MB before, peak %.0f "
                "MB (+%.0f MB)\n",
                messageCount, client.connection() == StateClient::Connection::connected ? "connected" : "offline",
                static_cast<long long>(client.state().messages.size()), static_cast<long long>(wallMs),
                static_cast<double>(before) / 1024, static_cast<double>(peak) / 1024,
                static_cast<double>(peak - before) / 1024);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (std::string_view(argv[i]) == "--peak")
            return measurePeak(i + 1 < argc ? std::atoi(argv[i + 1]) : 1000000);
        else if (std::string_view(argv[i]) == "--read")
            return measureRead(argc, argv, i + 1 < argc ? std::atoi(argv[i + 1]) : 1000000);
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {1000, 10000, 100000};

    std::vector<Measurement> measurements;
    for (std::vector<Measurement> group : {documentMeasurements(), conversationMeasurements()}) {
        for (Measurement &measurement : group) {
            if (std::string_view(measurement.name).find(only) != std::string_view::npos)
                measurements.push_back(std::move(measurement));
        }
    }
    std::vector<double> previous(measurements.size(), 0);
    qsizetype checksum = 0;
    std::printf("%-40s %9s %7s %9s %10s %8s %14s\n", "measurement", "messages", "MB", "best ms", "median ms", "us/msg",
                "growth (time/n)");
    int previousSize = 0;
    for (const int size : sizes) {
        const Corpus corpus = makeCorpus(size);
        for (std::size_t m = 0; m < measurements.size(); ++m) {
            const Timing timing = time(measurements[m], corpus, checksum);
            const QByteArray growth = previous[m] > 0
                                          ? QByteArray::number(timing.best / previous[m], 'f', 1) + "x / " +
                                                QByteArray::number(double(size) / previousSize, 'f', 0) + "x"
                                          : QByteArray("-");
            std::printf("%-40s %9d %7.2f %9.2f %10.2f %8.2f %14s\n", measurements[m].name, size,
                        static_cast<double>(corpus.json.size()) / 1e6, timing.best, timing.median,
                        timing.best * 1000 / size, growth.constData());
            previous[m] = timing.best;
        }
        previousSize = size;
    }
    std::printf("(checksum %lld)\n", static_cast<long long>(checksum));
    return 0;
}
