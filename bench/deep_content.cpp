// Cost of opening one message whose content nests deeply: reading the state document, its pretty and
// search texts, and building and laying out its bubble, in wall time, offscreen.
// Usage: deep_content [numbers per level…]   (default 40 400: the 41 KB and 401 KB documents, depth 500)

#include "DeepContent.h"
#include "state/ContentNormalizer.h"
#include "state/StateModels.h"
#include "windows/Native/NativeMessageBubble.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int depth = 500;

// Runs `step` once and prints its wall time.
void timed(const char *name, const std::function<qsizetype()> &step)
{
    QElapsedTimer timer;
    timer.start();
    const qsizetype size = step();
    std::printf("  %-28s %10.1f ms   (size %lld)\n", name, static_cast<double>(timer.nsecsElapsed()) / 1e6,
                static_cast<long long>(size));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> levels;
    for (int i = 1; i < argc; ++i)
        levels.push_back(std::atoi(argv[i]));
    if (levels.empty())
        levels = {40, 400};

    for (const int numbers : levels) {
        const QByteArray document = DeepContent::stateDocument(DeepContent::nestedNumbers(depth, numbers));
        std::printf("document of %lld bytes (depth %d, %d numbers a level)\n", static_cast<long long>(document.size()),
                    depth, numbers);
        std::optional<PanelState> state;
        timed("decode /api/state", [&] {
            state = PanelState::decode(document);
            return state ? state->messages.size() : 0;
        });
        if (!state || state->messages.isEmpty())
            return 1;
        const Message &message = state->messages.first();
        timed("pretty", [&] { return message.content.pretty().size(); });
        timed("searchText", [&] { return ContentNormalizer::searchText(message.content).size(); });
        timed("open bubble (build, lay out)", [&] {
            NativeMessageBubble bubble(message);
            bubble.resize(600, 400);
            bubble.show();
            QApplication::processEvents();
            return static_cast<qsizetype>(bubble.sizeHint().height());
        });
    }
    return 0;
}
