/*
 * Turns a status word into a badge by searching a constant table from the top and copying the
 * matching row into owned strings.
 */
#include "windows/Native/DeliveryStatus.h"

#include <array>

namespace DeliveryStatus {

namespace {

// Views into string literals, which live as long as the program, so the table can be built at
// compile time.
struct Entry {
    QStringView status;
    QStringView symbol; // empty: the glyph stands in for it
    QStringView glyph;
    QStringView label;
};

// Each row fills either the symbol or the glyph. Different words may share a label, as "queued"
// and "created" do.
constexpr std::array entries{
    Entry{u"queued", u"hourglass", {}, u"排队中"},
    Entry{u"created", u"hourglass", {}, u"排队中"},
    Entry{u"sent", {}, u"\u2713", u"已发送"},
    Entry{u"delivered", {}, u"\u2713\u2713", u"已送达"},
    Entry{u"received", {}, u"\u2713\u2713", u"已接收"},
    Entry{u"read", u"checkmark.circle.fill", {}, u"已读"},
    Entry{u"processing", u"gearshape", {}, u"处理中"},
    Entry{u"executing", u"gearshape", {}, u"处理中"},
    Entry{u"waiting_user", u"hand.raised", {}, u"待确认"},
    Entry{u"approved", u"checkmark.seal", {}, u"已批准"},
    Entry{u"completed", u"checkmark.circle.fill", {}, u"已完成"},
    Entry{u"rejected", u"xmark.circle", {}, u"已拒绝"},
    Entry{u"failed", u"exclamationmark.triangle", {}, u"发送失败"},
};

} // namespace

std::optional<Badge> badge(const std::optional<QString> &status)
{
    if (!status || status->isEmpty())
        return std::nullopt;
    for (const Entry &entry : entries) {
        if (*status != entry.status)
            continue;
        Badge result{std::nullopt, std::nullopt, entry.label.toString()};
        // The symbol decides: "sent" has none, so its badge carries the single tick as glyph and
        // leaves `symbol` unset.
        if (entry.symbol.isEmpty())
            result.glyph = entry.glyph.toString();
        else
            result.symbol = entry.symbol.toString();
        return result;
    }
    return std::nullopt;
}

} // namespace DeliveryStatus
