/*
 * Checks how message times and byte counts turn into numbers and display text. A slot whose name
 * ends in _data fills a table, and Qt Test runs the slot of the same name once for each row. The
 * calendar tests first install a ScopedFormatEnvironment built by at(), so that now, the zone and
 * the locale come from the test and not from the machine. Bad input is tested alongside good: an
 * unreadable time gives 0, and a size that makes no sense gives a dash.
 */
#include "state/Format.h"
#include "support/ScopedFormatEnvironment.h"

#include <QTest>

#include <cmath>

namespace {

// A bad literal ends the whole program through qFatal, because an invalid clock would otherwise
// show up as a puzzling formatting failure.
QDateTime moment(const char *rfc3339)
{
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(rfc3339), Qt::ISODate);
    if (!at.isValid())
        qFatal("bad test moment %s", rfc3339);
    return at;
}

// A fixed clock in a fixed zone east or west of UTC, in the given locale.
Format::Environment at(const char *now, int utcOffsetHours, const QLocale &locale = QLocale(QLocale::English))
{
    // QTimeZone takes its offset in seconds, so 8 becomes 28800 and -5 becomes -18000. A zone
    // built this way has no daylight saving, so expected days hold for the whole year.
    return {moment(now), QTimeZone(utcOffsetHours * 3600), locale};
}

} // namespace

// A table slot must carry its test's name plus _data, or the test runs without rows.
class FormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void millis_data();
    void millis();
    void fractionIsNotRounded();
    void unreadableTime();
    void dayKey_data();
    void dayKey();
    void daySeparator_data();
    void daySeparator();
    void listTime_data();
    void listTime();
    void bytes_data();
    void bytes();
    void environmentGuardsNest();
};

void FormatTest::millis_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<double>("expected");
    const double march1 = 1740823200000.0; // 2025-03-01T10:00:00Z
    QTest::newRow("zulu") << QStringLiteral("2025-03-01T10:00:00Z") << march1;
    QTest::newRow("fraction") << QStringLiteral("2025-03-01T10:00:00.5Z") << march1 + 500;
    QTest::newRow("millisecond fraction") << QStringLiteral("2025-03-01T10:00:00.250Z") << march1 + 250;
    QTest::newRow("east offset") << QStringLiteral("2025-03-01T18:00:00+08:00") << march1;
    // Subtracting an offset of minus 5:30 adds it: 04:30 becomes 10:00 UTC, and the half second
    // stays as 500.
    QTest::newRow("west offset with fraction") << QStringLiteral("2025-03-01T04:30:00.5-05:30") << march1 + 500;
    QTest::newRow("lower-case separators") << QStringLiteral("2025-03-01t10:00:00z") << march1;
    QTest::newRow("leap day") << QStringLiteral("2024-02-29T00:00:00Z") << 1709164800000.0;
    // 23:59:59 is -1000, and the fraction still counts forward in time: -1000 + 500 = -500.
    QTest::newRow("before 1970") << QStringLiteral("1969-12-31T23:59:59.5Z") << -500.0;
    QTest::newRow("date of another day in UTC") << QStringLiteral("2000-01-01T01:00:00+01:00") << 946684800000.0;

    // From here on the rows hold text that must be refused as a whole; the answer is then 0, not a
    // time guessed from the readable part.
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("date only") << QStringLiteral("2025-03-01") << 0.0;
    QTest::newRow("no zone") << QStringLiteral("2025-03-01T10:00:00") << 0.0;
    QTest::newRow("space for T") << QStringLiteral("2025-03-01 10:00:00Z") << 0.0;
    QTest::newRow("offset without colon") << QStringLiteral("2025-03-01T10:00:00+0800") << 0.0;
    QTest::newRow("dot without digits") << QStringLiteral("2025-03-01T10:00:00.Z") << 0.0;
    QTest::newRow("no seconds") << QStringLiteral("2025-03-01T10:00Z") << 0.0;
    QTest::newRow("February 30") << QStringLiteral("2025-02-30T10:00:00Z") << 0.0;
    QTest::newRow("February 29 of a common year") << QStringLiteral("2023-02-29T10:00:00Z") << 0.0;
    QTest::newRow("hour 24") << QStringLiteral("2025-03-01T24:00:00Z") << 0.0;
    QTest::newRow("month 13") << QStringLiteral("2025-13-01T10:00:00Z") << 0.0;
    QTest::newRow("leading space") << QStringLiteral(" 2025-03-01T10:00:00Z") << 0.0;
    QTest::newRow("trailing text") << QStringLiteral("2025-03-01T10:00:00Zjunk") << 0.0;
    // The escape takes four hex digits, so the text starts with the Arabic-Indic digit two
    // followed by 025. QChar::isDigit accepts that character, hence the row demands a check for
    // ASCII digits.
    QTest::newRow("non-ASCII digits") << QStringLiteral("\u0662025-03-01T10:00:00Z") << 0.0;
    QTest::newRow("words") << QStringLiteral("yesterday") << 0.0;
}

void FormatTest::millis()
{
    QFETCH(QString, createdAt);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a relative difference of about one part in 10^12, near 1.7 ms for a
    // date of 2025. An expected 0 matches nothing but 0.
    QCOMPARE(messageTimeMillis(createdAt), expected);
}

void FormatTest::fractionIsNotRounded()
{
    const double whole = messageTimeMillis(QStringLiteral("2025-03-01T10:00:00Z"));
    const double fine = messageTimeMillis(QStringLiteral("2025-03-01T10:00:00.1234Z"));
    // The difference is taken first, so the tolerance applies to the fraction alone. Doubles near
    // 1.74e12 lie 1/4096 apart, about 0.00024, so 123.4 cannot be met exactly but stays well
    // within 0.001.
    QVERIFY(std::abs((fine - whole) - 123.4) < 1e-3);
    QVERIFY(fine != std::floor(fine));
}

void FormatTest::unreadableTime()
{
    // The guard needs a name: an unnamed temporary would be destroyed at the semicolon, before the
    // calls below.
    const ScopedFormatEnvironment environment(at("2025-06-15T12:00:00Z", 0));
    for (const QString &text : {QString(), QStringLiteral("2025-03-01"), QStringLiteral("soon")}) {
        QCOMPARE(messageTimeMillis(text), 0.0);
        QCOMPARE(Format::dayKey(text), text);
        QCOMPARE(Format::daySeparator(text), text);
        QCOMPARE(Format::listTime(text), QString());
    }
}

void FormatTest::dayKey_data()
{
    QTest::addColumn<int>("utcOffsetHours");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no leading zeros") << 0 << QStringLiteral("2025-03-01T10:00:00Z") << QStringLiteral("2025-3-1");
    QTest::newRow("two-digit month and day")
        << 0 << QStringLiteral("2025-12-31T10:00:00Z") << QStringLiteral("2025-12-31");
    // 16:00 UTC is midnight at +8, so this second is the last of March 1 and the next row opens
    // March 2.
    QTest::newRow("east, before local midnight")
        << 8 << QStringLiteral("2025-03-01T15:59:59Z") << QStringLiteral("2025-3-1");
    QTest::newRow("east, after local midnight")
        << 8 << QStringLiteral("2025-03-01T16:00:00Z") << QStringLiteral("2025-3-2");
    QTest::newRow("west, late local evening, next UTC day")
        << -5 << QStringLiteral("2025-03-02T04:00:00Z") << QStringLiteral("2025-3-1");
    QTest::newRow("west, early local morning")
        << -5 << QStringLiteral("2025-03-01T06:00:00Z") << QStringLiteral("2025-3-1");
    // 12:00 at +8 is 04:00 UTC and so 23:00 on March 1 at -5: the day comes from the environment's
    // zone, not from the date written in the text.
    QTest::newRow("offset of the text does not matter")
        << -5 << QStringLiteral("2025-03-02T12:00:00+08:00") << QStringLiteral("2025-3-1");
}

void FormatTest::dayKey()
{
    QFETCH(int, utcOffsetHours);
    QFETCH(QString, createdAt);
    QFETCH(QString, expected);
    const ScopedFormatEnvironment environment(at("2025-06-15T12:00:00Z", utcOffsetHours));
    QCOMPARE(Format::dayKey(createdAt), expected);
}

void FormatTest::daySeparator_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("utcOffsetHours");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("expected");

    // Ten minutes after local midnight east of UTC: the UTC date is still the day before.
    const QString eastNow = QStringLiteral("2025-06-15T00:10:00+08:00");
    QTest::newRow("east, today from midnight")
        << eastNow << 8 << QStringLiteral("2025-06-15T00:00:00+08:00") << QStringLiteral("今天");
    // 15:59 UTC is 23:59 at +8, just eleven minutes before now. Local calendar dates decide, not
    // hours elapsed or UTC dates.
    QTest::newRow("east, yesterday 23:59, same UTC day as now")
        << eastNow << 8 << QStringLiteral("2025-06-14T15:59:00Z") << QStringLiteral("昨天");
    QTest::newRow("east, yesterday 00:00")
        << eastNow << 8 << QStringLiteral("2025-06-14T00:00:00+08:00") << QStringLiteral("昨天");
    QTest::newRow("east, two days ago") << eastNow << 8 << QStringLiteral("2025-06-13T23:59:59+08:00")
                                        << QStringLiteral("6月13日");
    QTest::newRow("earlier this year") << eastNow << 8 << QStringLiteral("2025-03-01T12:00:00+08:00")
                                       << QStringLiteral("3月1日");
    QTest::newRow("earlier year") << eastNow << 8 << QStringLiteral("2024-03-01T12:00:00+08:00")
                                  << QStringLiteral("2024年3月1日");
    // A day ahead gets no word of its own; future dates take the same form as past ones, with the
    // year when it differs from the current one.
    QTest::newRow("tomorrow") << eastNow << 8 << QStringLiteral("2025-06-16T00:00:00+08:00")
                              << QStringLiteral("6月16日");
    QTest::newRow("next year") << eastNow << 8 << QStringLiteral("2026-01-02T12:00:00+08:00")
                               << QStringLiteral("2026年1月2日");

    // Ten minutes before local midnight west of UTC: the UTC date is already the next day.
    const QString westNow = QStringLiteral("2025-06-15T23:50:00-05:00");
    QTest::newRow("west, today on the next UTC day")
        << westNow << -5 << QStringLiteral("2025-06-16T03:00:00Z") << QStringLiteral("今天");
    QTest::newRow("west, yesterday 23:59")
        << westNow << -5 << QStringLiteral("2025-06-15T04:59:00Z") << QStringLiteral("昨天");
    // 05:00 UTC is local midnight, ten minutes after now but already the next day.
    QTest::newRow("west, local midnight ahead is not today")
        << westNow << -5 << QStringLiteral("2025-06-16T05:00:00Z") << QStringLiteral("6月16日");

    const QString newYear = QStringLiteral("2025-01-01T00:05:00+08:00");
    // Yesterday must be decided before the year is looked at: the word wins although the year
    // differs. One day further back the year is spelled out.
    QTest::newRow("new year, yesterday in the old year")
        << newYear << 8 << QStringLiteral("2024-12-31T23:59:00+08:00") << QStringLiteral("昨天");
    QTest::newRow("new year, two days ago in the old year")
        << newYear << 8 << QStringLiteral("2024-12-30T10:00:00+08:00") << QStringLiteral("2024年12月30日");
}

void FormatTest::daySeparator()
{
    QFETCH(QString, now);
    QFETCH(int, utcOffsetHours);
    QFETCH(QString, createdAt);
    QFETCH(QString, expected);
    // The byte array made by toLatin1 lives until the end of this full expression, so the pointer
    // is still valid while at() parses it.
    const ScopedFormatEnvironment environment(at(now.toLatin1().constData(), utcOffsetHours));
    QCOMPARE(Format::daySeparator(createdAt), expected);
}

void FormatTest::listTime_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("utcOffsetHours");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("expected");
    const QString eastNow = QStringLiteral("2025-06-15T09:00:00+08:00");
    QTest::newRow("today, two-digit 24-hour time")
        << eastNow << 8 << QStringLiteral("2025-06-14T17:05:00Z") << QStringLiteral("01:05");
    QTest::newRow("later today") << eastNow << 8 << QStringLiteral("2025-06-15T23:59:00+08:00")
                                 << QStringLiteral("23:59");
    QTest::newRow("yesterday") << eastNow << 8 << QStringLiteral("2025-06-14T23:59:00+08:00") << QStringLiteral("6/14");
    QTest::newRow("no leading zeros") << eastNow << 8 << QStringLiteral("2024-01-02T12:00:00+08:00")
                                      << QStringLiteral("1/2");
    const QString westNow = QStringLiteral("2025-06-15T23:50:00-05:00");
    QTest::newRow("west, today on the next UTC day")
        << westNow << -5 << QStringLiteral("2025-06-16T03:00:00Z") << QStringLiteral("22:00");
    QTest::newRow("west, just after local midnight")
        << westNow << -5 << QStringLiteral("2025-06-16T05:00:00Z") << QStringLiteral("6/16");
}

void FormatTest::listTime()
{
    QFETCH(QString, now);
    QFETCH(int, utcOffsetHours);
    QFETCH(QString, createdAt);
    QFETCH(QString, expected);
    // The same text is expected under three locales whose own date styles differ, so the format
    // must be fixed and not taken from the locale.
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::Chinese, QLocale::China)}) {
        const ScopedFormatEnvironment environment(at(now.toLatin1().constData(), utcOffsetHours, locale));
        QCOMPARE(Format::listTime(createdAt), expected);
    }
}

void FormatTest::bytes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0 B");
    QTest::newRow("truncated, not rounded") << 1023.9 << QStringLiteral("1023 B");
    QTest::newRow("1024") << 1024.0 << QStringLiteral("1.0 KB");
    QTest::newRow("1536") << 1536.0 << QStringLiteral("1.5 KB");
    // 1048575 / 1024 is 1023.999, which one decimal rounds to 1024.0. The unit is chosen from the
    // value before rounding, so it stays KB.
    QTest::newRow("just below a mebibyte") << 1048575.0 << QStringLiteral("1024.0 KB");
    QTest::newRow("a mebibyte") << 1048576.0 << QStringLiteral("1.0 MB");
    QTest::newRow("five gibibytes") << 5.0 * 1024 * 1024 * 1024 << QStringLiteral("5120.0 MB");
    QTest::newRow("negative") << -1.0 << QStringLiteral("\u2014");
    // NaN compares false with everything, so a check for values below zero does not catch it.
    QTest::newRow("NaN") << std::nan("") << QStringLiteral("\u2014");
    QTest::newRow("infinity") << double(INFINITY) << QStringLiteral("\u2014");
}

void FormatTest::bytes()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    // A locale with a decimal comma changes nothing.
    const QLocale previous;
    // Both routes to a locale are set to German, the process default and the environment, so that
    // a decimal comma from either would show.
    QLocale::setDefault(QLocale(QLocale::German));
    const ScopedFormatEnvironment environment(at("2025-06-15T12:00:00Z", 0, QLocale(QLocale::German)));
    QCOMPARE(Format::bytes(value), expected);
    QLocale::setDefault(previous);
    QCOMPARE(Format::bytes(std::nullopt), QStringLiteral("\u2014"));
}

void FormatTest::environmentGuardsNest()
{
    const QString lastNight = QStringLiteral("2025-06-14T23:00:00+08:00");
    const ScopedFormatEnvironment outer(at("2025-06-15T09:00:00+08:00", 8));
    QCOMPARE(Format::daySeparator(lastNight), QStringLiteral("昨天"));
    {
        const ScopedFormatEnvironment inner(at("2025-06-14T09:00:00+08:00", 8));
        QCOMPARE(Format::daySeparator(lastNight), QStringLiteral("今天"));
    }
    // Leaving the block destroys the inner guard, which must bring back the outer environment and
    // not some default.
    QCOMPARE(Format::daySeparator(lastNight), QStringLiteral("昨天"));
}

// The main made here uses QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(FormatTest)
#include "tst_format.moc"
