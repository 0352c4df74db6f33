#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

// A message's `createdAt` (RFC 3339, with or without a fraction of a second, "Z" or a numeric offset)
// as milliseconds since 1970, not rounded; 0 when the text does not read.
double messageTimeMillis(const QString &createdAt);

// Display texts of message times and sizes. Besides their argument they read the clock, the user's
// time zone and locale afresh on every call, unless a fixed Environment was installed.
namespace Format {

// Fixed stand-ins for what the formats read from the system; an empty field reads the system.
struct Environment {
    std::optional<QDateTime> now;
    std::optional<QTimeZone> timeZone;
    std::optional<QLocale> locale;
};

// Installs `environment` in place of the system's (nullptr: the system's again) and returns the one it
// replaces. Main thread; not owned.
const Environment *setEnvironment(const Environment *environment);

// The clock, the time zone and the locale read once, for the many message times of one view: a thread's
// day headers, the sidebar's times. Each quarter hour of time is converted to a local date only once.
class Calendar {
public:
    Calendar();

    // As the functions of the same names below.
    QString dayKey(const QString &createdAt) const;
    QString daySeparator(const QString &createdAt) const;
    QString listTime(const QString &createdAt) const;
    // How long from the calendar's now until the next day begins, when "今天" and the sidebar's times change.
    std::chrono::milliseconds untilNextDay() const;

private:
    struct Day {
        QDate date;
        QString key;
    };

    QDateTime local(qint64 millis) const;
    Day localDay(qint64 seconds, qint64 millis) const;
    std::optional<Day> dayOf(const QString &createdAt) const;

    std::optional<QTimeZone> m_zone;
    std::optional<QLocale> m_locale;
    qint64 m_now;
    QDate m_today;
    mutable QHash<qint64, Day> m_days; // by quarter hour since 1970
};

// Groups a thread into local days: "2025-3-1" (no leading zeros); the raw text when it does not read.
QString dayKey(const QString &createdAt);
// The header above a day: "今天", "昨天", "3月1日" in the current year, else "2024年3月1日"; the raw
// text when it does not read.
QString daySeparator(const QString &createdAt);
// The sidebar's time: "HH:mm" today, else "M/d", in the user's locale; empty when it does not read.
QString listTime(const QString &createdAt);
// A file's size: "512 B", "1.5 KB", "3.0 MB", always with a full stop; "—" when absent, negative or
// not finite.
QString bytes(std::optional<double> bytes);

} // namespace Format
