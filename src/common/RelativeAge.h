#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <memory>

// A date's distance from another in short units ("3分钟前", "2 hr. ago"), in the largest calendar unit
// whose whole count is not zero: years, months, weeks, days, hours, minutes, else seconds.
namespace RelativeAge {

// The formatter is made on the first call and kept for later calls in the same locale, one per thread.
QString format(const QDateTime &date, const QDateTime &relativeTo, const QLocale &locale = QLocale::system());

// The same with a formatter of its own, for many dates in one locale.
class Formatter {
public:
    explicit Formatter(const QLocale &locale = QLocale::system());
    ~Formatter();
    Formatter(const Formatter &) = delete;
    Formatter &operator=(const Formatter &) = delete;

    QString format(const QDateTime &date, const QDateTime &relativeTo) const;

private:
    struct Icu;
    std::unique_ptr<Icu> m_icu;
};

} // namespace RelativeAge
