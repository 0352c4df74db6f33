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
    QTest::newRow("zh now") << u"zh_CN"_qs << qint64(0) << u"0秒后"_qs;
    QTest::newRow("zh seconds ago") << u"zh_CN"_qs << qint64(-42) << u"42秒前"_qs;
    QTest::newRow("zh minutes ago") << u"zh_CN"_qs << qint64(-3 * 60 - 20) << u"3分钟前"_qs;
    QTest::newRow("zh hours ago") << u"zh_CN"_qs << qint64(-5 * 3600) << u"5小时前"_qs;
    QTest::newRow("zh days ago") << u"zh_CN"_qs << qint64(-2 * day) << u"2天前"_qs;
    QTest::newRow("zh weeks ago") << u"zh_CN"_qs << qint64(-15 * day) << u"2周前"_qs;
    QTest::newRow("zh in minutes") << u"zh_CN"_qs << qint64(10 * 60) << u"10分钟后"_qs;
    QTest::newRow("en seconds ago") << u"en_US"_qs << qint64(-5) << u"5 sec. ago"_qs;
    QTest::newRow("en hours ago") << u"en_US"_qs << qint64(-7200) << u"2 hr. ago"_qs;
    QTest::newRow("en months ago") << u"en_US"_qs << qint64(-70 * day) << u"2 mo. ago"_qs;
    QTest::newRow("en years ago") << u"en_US"_qs << qint64(-800 * day) << u"2 yr. ago"_qs;
    QTest::newRow("en in days") << u"en_US"_qs << qint64(3 * day) << u"in 3 days"_qs;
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
    const RelativeAge::Formatter formatter(QLocale(u"zh_CN"_qs));
    const QList<QPair<qint64, QString>> ages = {{-800 * 86400, u"2年前"_qs}, {-42, u"42秒前"_qs},
                                                {-5 * 3600, u"5小时前"_qs}, {0, u"0秒后"_qs},
                                                {-15 * 86400, u"2周前"_qs}, {-3 * 60 - 20, u"3分钟前"_qs}};
    for (const auto &[offset, expected] : ages)
        QCOMPARE(formatter.format(reference.addSecs(offset), reference), expected);
}

QTEST_GUILESS_MAIN(RelativeAgeTest)
#include "tst_relative_age.moc"
