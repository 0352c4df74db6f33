/*
 * Turns message timestamps into day keys, day headings and sidebar times, and byte counts into
 * size texts. A timestamp is checked strictly from left to right and reduced to UTC seconds plus a
 * fraction; a Calendar then converts it to a local date and compares that with its own today. The
 * Calendar takes clock, zone and locale in its constructor, from the installed environment where
 * that has them, and remembers dates per quarter hour. The free time functions build a new
 * Calendar per call, so an environment has to be installed before the call or the Calendar it is
 * meant to affect.
 */
#include "state/Format.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

struct MessageTime {
    qint64 seconds;  // since 1970, whole
    double fraction; // of a second, in [0, 1)
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (year 0 included).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // Years are counted from March here, so a leap day comes last and shifts no later month.
    // 1970-01-01 becomes month index 10 of 1969: era 4, year 369 of it, day 306, and 584388 +
    // 135080 - 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    // The 399 makes the division round down for negative years: year -1 belongs to era -1 as its
    // year 399, while plain division would put it in era 0.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // March to July have 153 days, a pattern the following months repeat; April 1 gives (153 * 1 +
    // 2) / 5 + 0 = 31.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(qint64 year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month indexes the table, so it must be 1 to 12; readMessageTime checks it before
    // calling.
    return month == 2 && leap ? 29 : days[month - 1];
}

// A cursor that only moves forward. A failed number() may leave it behind some digits, so callers
// give up instead of trying another form. It refers to the text, which has to outlive it.
class Reader {
public:
    explicit Reader(const QString &text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos == m_text.size(); }
    bool accept(char16_t c)
    {
        if (m_pos < m_text.size() && m_text[m_pos].unicode() == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool acceptEither(char16_t a, char16_t b) { return accept(a) || accept(b); }
    bool isDigit() const
    {
        return m_pos < m_text.size() && m_text[m_pos].unicode() >= u'0' && m_text[m_pos].unicode() <= u'9';
    }
    // Reads without a check; call it only after isDigit() returned true.
    int digit() { return m_text[m_pos++].unicode() - u'0'; }
    // Exactly `count` ASCII digits.
    std::optional<int> number(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigit())
                return std::nullopt;
            value = value * 10 + digit();
        }
        return value;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

// RFC 3339 date-time: YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM); "T" and "Z" in either case.
std::optional<MessageTime> readMessageTime(const QString &text)
{
    Reader in(text);
    const auto year = in.number(4);
    if (!year || !in.accept(u'-'))
        return std::nullopt;
    const auto month = in.number(2);
    if (!month || *month < 1 || *month > 12 || !in.accept(u'-'))
        return std::nullopt;
    const auto day = in.number(2);
    if (!day || *day < 1 || *day > daysInMonth(*year, *month) || !in.acceptEither(u'T', u't'))
        return std::nullopt;
    const auto hour = in.number(2);
    if (!hour || *hour > 23 || !in.accept(u':'))
        return std::nullopt;
    const auto minute = in.number(2);
    if (!minute || *minute > 59 || !in.accept(u':'))
        return std::nullopt;
    const auto second = in.number(2);
    // A leap second, written as 60, does not read.
    if (!second || *second > 59)
        return std::nullopt;

    double fraction = 0;
    if (in.accept(u'.')) {
        if (!in.isDigit())
            return std::nullopt;
        // Digits beyond the 18th are below any double's resolution here.
        qint64 digits = 0;
        int kept = 0;
        while (in.isDigit()) {
            const int d = in.digit();
            // Eighteen digits fit a qint64; later ones are still consumed so that the offset
            // behind them can be read. ".25" ends with digits 25 and kept 2, which makes 0.25.
            if (kept < 18) {
                digits = digits * 10 + d;
                ++kept;
            }
        }
        fraction = static_cast<double>(digits) / std::pow(10.0, kept);
    }

    int offsetSeconds = 0;
    if (!in.acceptEither(u'Z', u'z')) {
        int sign = 0;
        if (in.accept(u'+'))
            sign = 1;
        else if (in.accept(u'-'))
            sign = -1;
        else
            return std::nullopt;
        const auto offsetHours = in.number(2);
        if (!offsetHours || *offsetHours > 23 || !in.accept(u':'))
            return std::nullopt;
        const auto offsetMinutes = in.number(2);
        if (!offsetMinutes || *offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (*offsetHours * 3600 + *offsetMinutes * 60);
    }
    if (!in.atEnd())
        return std::nullopt;

    // The text gives local time, so its offset is taken off to reach UTC: 08:00:00+08:00 on
    // 1970-01-01 is 28800 - 28800 = 0.
    const qint64 seconds =
        daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
    return MessageTime{seconds, fraction};
}

// Null stands for the system's values. Only the Calendar constructor reads it.
const Format::Environment *s_environment = nullptr;

qint64 millisOf(const MessageTime &time)
{
    // The fraction counts forwards from the whole second before 1970 too: second -1 with 0.5 gives
    // -1000 + 500 = -500.
    return time.seconds * 1000 + static_cast<qint64>(std::floor(time.fraction * 1000));
}

QString keyOf(const QDate &date)
{
    return QString::number(date.year()) + u'-' + QString::number(date.month()) + u'-' + QString::number(date.day());
}

// A quarter hour of UTC time: every zone's offset, and every change of it, falls on one today.
constexpr qint64 quarterHourSeconds = 15 * 60;

} // namespace

namespace Format {

Calendar::Calendar()
{
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (s_environment) {
        m_zone = s_environment->timeZone;
        m_locale = s_environment->locale;
        if (s_environment->now)
            now = s_environment->now->toMSecsSinceEpoch();
    }
    m_now = now;
    // local() depends on m_zone, so this has to follow the environment block.
    m_today = local(now).date();
}

QDateTime Calendar::local(qint64 millis) const
{
    return m_zone ? QDateTime::fromMSecsSinceEpoch(millis, *m_zone) : QDateTime::fromMSecsSinceEpoch(millis);
}

// Finds the quarter hour, rounding down before 1970 as well (second -1 gives 0 / 900 - 1 = -1),
// and answers from the cache if it can. A new quarter is stored only when its first and last
// millisecond share a date; otherwise one entry could not serve all its times, and each is
// converted by itself.
Calendar::Day Calendar::localDay(qint64 seconds, qint64 millis) const
{
    // Converting to local time is the expensive part; a thread has many messages per quarter hour.
    const qint64 quarter = seconds >= 0 ? seconds / quarterHourSeconds : (seconds + 1) / quarterHourSeconds - 1;
    if (const auto known = m_days.constFind(quarter); known != m_days.cend())
        return *known;
    const QDate first = local(quarter * quarterHourSeconds * 1000).date();
    const QDate last = local(((quarter + 1) * quarterHourSeconds - 1) * 1000 + 999).date();
    if (first != last) { // a zone whose midnight is off the quarter hours
        const QDate date = local(millis).date();
        return {date, keyOf(date)};
    }
    return *m_days.insert(quarter, Day{first, keyOf(first)});
}

std::optional<Calendar::Day> Calendar::dayOf(const QString &createdAt) const
{
    const std::optional<MessageTime> time = readMessageTime(createdAt);
    if (!time)
        return std::nullopt;
    return localDay(time->seconds, millisOf(*time));
}

QString Calendar::dayKey(const QString &createdAt) const
{
    const std::optional<Day> day = dayOf(createdAt);
    // An unreadable text is its own key, so it groups only with identical texts.
    return day ? day->key : createdAt;
}

QString Calendar::daySeparator(const QString &createdAt) const
{
    const std::optional<Day> day = dayOf(createdAt);
    if (!day)
        return createdAt;
    const QDate &date = day->date;
    if (date == m_today)
        return QStringLiteral("今天");
    if (date == m_today.addDays(-1))
        return QStringLiteral("昨天");
    // The headings are Chinese in every locale, so m_locale plays no part.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Days after today end up here too; there is no word for tomorrow.
    return chinese.toString(date, date.year() == m_today.year() ? u"M月d日" : u"yyyy年M月d日");
}

QString Calendar::listTime(const QString &createdAt) const
{
    const std::optional<MessageTime> time = readMessageTime(createdAt);
    if (!time)
        return {};
    const QLocale locale = m_locale.value_or(QLocale::system());
    const QDate date = localDay(time->seconds, millisOf(*time)).date;
    if (date == m_today)
        return locale.toString(local(millisOf(*time)).time(), u"HH:mm");
    return locale.toString(date, u"M/d");
}

std::chrono::milliseconds Calendar::untilNextDay() const
{
    const QDate tomorrow = m_today.addDays(1);
    // Where a zone skips midnight, the day begins at the first time it has.
    const QDateTime start = m_zone ? QDateTime(tomorrow, QTime(0, 0), *m_zone) : QDateTime(tomorrow, QTime(0, 0));
    // Counted from the moment the Calendar was built, not from the time of this call.
    return std::chrono::milliseconds(std::max<qint64>(0, start.toMSecsSinceEpoch() - m_now));
}

} // namespace Format

double messageTimeMillis(const QString &createdAt)
{
    const std::optional<MessageTime> time = readMessageTime(createdAt);
    if (!time)
        return 0;
    // Keeps what lies below a millisecond, which millisOf drops.
    return (static_cast<double>(time->seconds) + time->fraction) * 1000.0;
}

namespace Format {

const Environment *setEnvironment(const Environment *environment)
{
    // The old pointer lets a caller put the former environment back. Calendars already built keep
    // the zone and locale they copied.
    return std::exchange(s_environment, environment);
}

QString dayKey(const QString &createdAt)
{
    return Calendar().dayKey(createdAt);
}

QString daySeparator(const QString &createdAt)
{
    return Calendar().daySeparator(createdAt);
}

QString listTime(const QString &createdAt)
{
    return Calendar().listTime(createdAt);
}

QString bytes(std::optional<double> bytes)
{
    if (!bytes || !std::isfinite(*bytes) || *bytes < 0)
        return QStringLiteral("\u2014");
    const double value = *bytes;
    // A part of a byte is dropped: 1023.9 shows as "1023 B".
    if (value < 1024)
        return QString::number(static_cast<qint64>(value)) + QStringLiteral(" B");
    // The unit is chosen before rounding, so 1048575 shows as "1024.0 KB".
    if (value < 1048576)
        return QString::number(value / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(value / 1048576, 'f', 1) + QStringLiteral(" MB");
}

} // namespace Format
