// The event stream's line splitter: however the stream is cut into chunks, it announces the same changes
// as when it arrives whole. The first byte seeds the chunk sizes.
#include "FuzzInput.h"
#include "state/StateClient.h"

namespace {

int changesIn(QByteArrayView stream, std::uint8_t seed)
{
    int changes = 0;
    SSEDelegate delegate([&changes] { ++changes; }, [] {});
    qsizetype at = 0;
    std::uint32_t state = seed;
    while (at < stream.size()) {
        qsizetype chunk = stream.size() - at;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            chunk = std::min<qsizetype>(chunk, 1 + (state >> 16) % 64);
        }
        if (!delegate.receive(stream.sliced(at, chunk)))
            break;
        at += chunk;
    }
    delegate.complete();
    return changes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    FuzzInput::require(changesIn(stream, data[0]) == changesIn(stream, 0), "chunking changes nothing");
    return 0;
}
