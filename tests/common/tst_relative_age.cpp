/*
 * Compares the texts that RelativeAge gives for a date seen from a reference date, in Chinese and
 * English. One test formats each row through the free function, the other sends several ages
 * through a single Formatter. Offsets are seconds from the reference, negative for the past, and
 * the reference is a fixed date, so the clock of the machine plays no part.
 */
#include "common/RelativeAge.h"

#include <QTest>

class RelativeAgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void units_data();
    void units();
    void oneFormatterForManyDates();
};

void RelativeAgeTest::units_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("offsetSeconds");
    QTest::addColumn<QString>("expected");
    const qint64 day = 86400;
    // No difference at all reads as the future form.
    QTest::newRow("zh now") << QStringLiteral("zh_CN") << qint64(0) << QStringLiteral("0秒后");
    QTest::newRow("zh seconds ago") << QStringLiteral("zh_CN") << qint64(-42) << QStringLiteral("42秒前");
    // 200 seconds are 3 minutes and 20 seconds; the rest is dropped, not rounded or shown.
    QTest::newRow("zh minutes ago") << QStringLiteral("zh_CN") << qint64(-3 * 60 - 20) << QStringLiteral("3分钟前");
    QTest::newRow("zh hours ago") << QStringLiteral("zh_CN") << qint64(-5 * 3600) << QStringLiteral("5小时前");
    QTest::newRow("zh days ago") << QStringLiteral("zh_CN") << qint64(-2 * day) << QStringLiteral("2天前");
    // 15 days hold 2 whole weeks, and the larger unit wins over the count of days.
    QTest::newRow("zh weeks ago") << QStringLiteral("zh_CN") << qint64(-15 * day) << QStringLiteral("2周前");
    QTest::newRow("zh in minutes") << QStringLiteral("zh_CN") << qint64(10 * 60) << QStringLiteral("10分钟后");
    QTest::newRow("en seconds ago") << QStringLiteral("en_US") << qint64(-5) << QStringLiteral("5 sec. ago");
    QTest::newRow("en hours ago") << QStringLiteral("en_US") << qint64(-7200) << QStringLiteral("2 hr. ago");
    // 70 days before 15 June 2026 is 6 April, which is 2 whole calendar months and 9 days.
    QTest::newRow("en months ago") << QStringLiteral("en_US") << qint64(-70 * day) << QStringLiteral("2 mo. ago");
    // 800 days are 2 years of 365 days and 70 days more.
    QTest::newRow("en years ago") << QStringLiteral("en_US") << qint64(-800 * day) << QStringLiteral("2 yr. ago");
    QTest::newRow("en in days") << QStringLiteral("en_US") << qint64(3 * day) << QStringLiteral("in 3 days");
}

void RelativeAgeTest::units()
{
    QFETCH(QString, locale);
    QFETCH(qint64, offsetSeconds);
    QFETCH(QString, expected);
    const QDateTime reference(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    QCOMPARE(RelativeAge::format(reference.addSecs(offsetSeconds), reference, QLocale(locale)), expected);
}

void RelativeAgeTest::oneFormatterForManyDates()
{
    // A formatter used again starts every count afresh from its reference.
    const QDateTime reference(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    const RelativeAge::Formatter formatter(QLocale(QStringLiteral("zh_CN")));
    // Large and small units alternate, so a count kept from one call, such as the 2 years, would
    // spoil the seconds after it.
    const QList<QPair<qint64, QString>> ages = {
        {-800 * 86400, QStringLiteral("2年前")}, {-42, QStringLiteral("42秒前")},
        {-5 * 3600, QStringLiteral("5小时前")},  {0, QStringLiteral("0秒后")},
        {-15 * 86400, QStringLiteral("2周前")},  {-3 * 60 - 20, QStringLiteral("3分钟前")}};
    for (const auto &[offset, expected] : ages)
        QCOMPARE(formatter.format(reference.addSecs(offset), reference), expected);
}

QTEST_GUILESS_MAIN(RelativeAgeTest)
#include "tst_relative_age.moc"
