/*
 * Words the distance between two dates by letting ICU count calendar units and phrase the count in
 * the locale's language. A Formatter holds one ICU calendar and one relative-date formatter; the
 * free format() function keeps a Formatter per thread and hands its dates to that. Failure is
 * silent: when ICU cannot make either object or reports an error on the way, the result is an
 * empty string.
 */
#include "common/RelativeAge.h"

#include <unicode/calendar.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace RelativeAge {

namespace {

icu::Locale icuLocale(const QLocale &locale)
{
    return icu::Locale(locale.name().toUtf8().constData());
}

} // namespace

struct Formatter::Icu {
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
};

Formatter::Formatter(const QLocale &locale)
    : m_icu(std::make_unique<Icu>())
{
    const icu::Locale where = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    m_icu->calendar.reset(icu::Calendar::createInstance(where, status));
    // With either pointer null, format() answers an empty string, so a failed construction needs
    // no flag of its own.
    if (U_FAILURE(status)) {
        m_icu->calendar.reset();
        return;
    }
    status = U_ZERO_ERROR;
    m_icu->formatter = std::make_unique<icu::RelativeDateTimeFormatter>(where, nullptr, UDAT_STYLE_SHORT,
                                                                        UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        m_icu->formatter.reset();
}

Formatter::~Formatter() = default;

QString Formatter::format(const QDateTime &date, const QDateTime &relativeTo) const
{
    if (!m_icu->calendar || !m_icu->formatter)
        return {};
    // The calendar is set and moved below although the method is const, so two threads must not
    // use one Formatter at the same time.
    icu::Calendar &calendar = *m_icu->calendar;
    UErrorCode status = U_ZERO_ERROR;
    // Counting from the reference towards the date gives negative counts for the past.
    const auto from = static_cast<UDate>(relativeTo.toMSecsSinceEpoch());
    const auto to = static_cast<UDate>(date.toMSecsSinceEpoch());
    calendar.setTime(from, status);
    struct Unit {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static constexpr Unit units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DAY_OF_MONTH, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    // These defaults stand when no unit differs: dates less than a second apart read as zero
    // seconds.
    int32_t count = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit &candidate : units) {
        // Differences are whole counts, and a zero one leaves the calendar at its start, so the
        // units can be tried in turn from the largest. A date 10 days back gives 0 years, 0 months
        // and -1 week; the loop stops there and the other 3 days are dropped.
        const int32_t difference = calendar.fieldDifference(to, candidate.field, status);
        if (U_FAILURE(status))
            return {};
        if (difference != 0) {
            count = difference;
            unit = candidate.unit;
            break;
        }
    }

    icu::UnicodeString text;
    m_icu->formatter->formatNumeric(static_cast<double>(count), unit, text, status);
    if (U_FAILURE(status))
        return {};
    // Both sides hold UTF-16 code units, so the buffer can be read as QChar; QString copies it
    // before `text` goes away.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString format(const QDateTime &date, const QDateTime &relativeTo, const QLocale &locale)
{
    // ICU's calendar and formatter cost a few MiB of locale data and a fraction of a millisecond to make: one
    // is made on the first use and kept for the next dates in the same locale.
    struct Kept {
        explicit Kept(const QLocale &locale)
            : localeName(locale.name())
            , formatter(locale)
        {
        }
        const QString localeName;
        const Formatter formatter;
    };
    // One per thread, because formatting changes the calendar inside.
    thread_local std::unique_ptr<const Kept> kept;
    if (!kept || kept->localeName != locale.name())
        kept = std::make_unique<const Kept>(locale);
    return kept->formatter.format(date, relativeTo);
}

} // namespace RelativeAge
