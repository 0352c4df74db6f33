/*
 * Turns message titles, bodies and counts into the strings and coloured runs that the capsule
 * shows or gives to accessibility tools. Measuring and cutting walk the text by the same grapheme
 * clusters and width units, so a cut does not split a character. The preview line builds on both:
 * it cuts the title first and gives the body what remains.
 */
#include "alerts/NotchText.h"

#include "alerts/NotchModel.h"
#include "app/DesignSystem.h"
#include "common/Text.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace NotchText {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

int characterUnits(QStringView character)
{
    if (character.isEmpty())
        return 1;
    const QChar first = character.front();
    // Joins a surrogate pair before comparing, so an emoji such as U+1F600 counts 2. Only the
    // first scalar matters, so combining marks after a letter add nothing.
    const char32_t scalar = first.isHighSurrogate() && character.size() > 1
                                ? QChar::surrogateToUcs4(first, character.at(1))
                                : first.unicode();
    return scalar >= 0x2E80 ? 2 : 1;
}

// Calls `visit` with each grapheme cluster until it returns false.
template<typename Visit>
void forEachCharacter(const QString &text, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // With no further boundary, the rest of the text is taken as the last character, so the
        // loop still ends.
        if (end < 0)
            end = text.size();
        if (!visit(QStringView(text).mid(start, end - start), start))
            return;
        start = end;
    }
}

} // namespace

int units(const QString &text)
{
    int total = 0;
    forEachCharacter(text, [&](QStringView character, qsizetype) {
        total += characterUnits(character);
        return true;
    });
    return total;
}

QString truncate(const QString &text, int maxUnits)
{
    int total = 0;
    std::optional<qsizetype> cut;
    forEachCharacter(text, [&](QStringView character, qsizetype start) {
        total += characterUnits(character);
        if (total > maxUnits) {
            // Cuts before the character that overflows: "ab中c" with 3 units counts 1, 2, 4 and
            // becomes "ab…". The ellipsis itself is not counted against `maxUnits`.
            cut = start;
            return false;
        }
        return true;
    });
    return cut ? text.left(*cut) + ellipsis : text;
}

StyledText handleText(const QString &handle)
{
    if (handle.startsWith(u'@')) {
        StyledText text{{QStringLiteral("@"), DS::green()}};
        // A lone "@" gives just the green run, with no empty one after it.
        if (handle.size() > 1)
            text.append({handle.mid(1), DS::fg()});
        return text;
    }
    return {{handle, DS::fg()}};
}

StyledText compactLine(const NotchItem &item, int unitBudget)
{
    const QString title = truncate(item.title, 14);
    // The title is measured after its cut, ellipsis included: 20 Latin letters become 15 units, so
    // a budget of 40 leaves 40 - 15 - 2 = 23 for the body. A budget of 20 would leave 3, which the
    // minimum below raises to 6.
    const int rest = unitBudget - units(title) - 2;
    StyledText line = handleText(title);
    line.append({QStringLiteral("  ") + truncate(item.body, std::max(rest, 6)), DS::mut()});
    return line;
}

QString queuedBadgeText(int queued)
{
    if (queued < 1)
        return {};
    return queued >= 100 ? QStringLiteral("+99") : u'+' + QString::number(queued);
}

QString queuedBadgeAccessibleName(int queued)
{
    return QStringLiteral("还有 ") + QString::number(queued) + QStringLiteral(" 条排队");
}

QString unreadBadgeText(int unread)
{
    if (unread <= 0)
        return {};
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

QString unreadBadgeAccessibleName(int unread)
{
    return QStringLiteral("未读 ") + QString::number(unread) + QStringLiteral(" 条");
}

QString compactAccessibleName(const NotchItem &item, int unread, int queued)
{
    QString label = QStringLiteral("Quillmote 新消息，") + item.title + QStringLiteral("：") + item.body +
                    QStringLiteral("，未读 ") + QString::number(unread) + QStringLiteral(" 条");
    // The queue is mentioned from 1 upwards, the same threshold at which its badge appears.
    if (queued >= 1)
        label += QStringLiteral("，还有 ") + QString::number(queued) + QStringLiteral(" 条排队");
    return label;
}

QString compactAccessibleHint()
{
    return QStringLiteral("移入展开查看快捷操作");
}

QString avatarInitial(const QString &handle)
{
    return Text::firstGrapheme(handle).toUpper();
}

} // namespace NotchText
