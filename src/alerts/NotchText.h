#pragma once

#include "ui/StyledText.h"

#include <QString>

struct NotchItem;

// The capsule's text rules: width units, cutting to a budget, coloured handles, badge and accessibility
// texts.
namespace NotchText {

// 2 for each character (grapheme cluster) whose first scalar is U+2E80 or above, 1 for every other.
int units(const QString &text);
// The text whole when it fits `maxUnits`, else the characters before the first that overflows, plus "…".
QString truncate(const QString &text, int maxUnits);

// A leading "@" in green, the rest in the main text colour.
StyledText handleText(const QString &handle);
// The compact capsule's preview: the title cut to 14 units, two spaces, the body cut to what the budget
// leaves (at least 6 units) in the secondary colour.
StyledText compactLine(const NotchItem &item, int unitBudget);

// "+N" capped at "+99"; empty (no badge) below 1.
QString queuedBadgeText(int queued);
QString queuedBadgeAccessibleName(int queued);
// "N" capped at "99+"; empty (no badge) at 0 and below.
QString unreadBadgeText(int unread);
QString unreadBadgeAccessibleName(int unread);

// The compact capsule's one accessibility element.
QString compactAccessibleName(const NotchItem &item, int unread, int queued);
QString compactAccessibleHint();

// The avatar tile's letter: the first character, upper-cased.
QString avatarInitial(const QString &handle);

} // namespace NotchText
