#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A date's distance from another in short units ("3分钟前", "2 hr. ago"), in the largest calendar unit
// whose whole count is not zero: years, months, weeks, days, hours, minutes, else seconds.
namespace RelativeAge {

QString format(const QDateTime &date, const QDateTime &relativeTo, const QLocale &locale = QLocale::system());

} // namespace RelativeAge
