/*
 * Renders the tray tile at known sizes and samples its pixels, so shape and colour are checked
 * without stored reference images. Two colour predicates sort pixels into badge red and initial
 * green, and the tests either probe single points or count matches. The tile is drawn both through
 * image(), where the badge touches the top edge, and through icon(), which leaves room for the
 * enlarged peak of a bounce. The last test lets a MenuBarController set icons on a fake tray and
 * saves PNGs for viewing.
 */
#include "support/FakeTrayIcon.h"

#include "alerts/MenuBarController.h"
#include "alerts/TrayTile.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>

namespace {

// Loose bounds accept slightly blended badge pixels, while the tile colour (18, 48, 31) fails on
// its low red value.
bool isRed(const QColor &colour)
{
    return colour.red() > 200 && colour.green() < 110 && colour.blue() < 110;
}

// The tile is green too, but its 48 is far below 150, so the strokes of the initial count and
// their background does not.
bool isInitialGreen(const QColor &colour)
{
    return colour.green() > 150 && colour.red() < 120 && colour.blue() < 130;
}

int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
    }
    return count;
}

} // namespace

class TrayTileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void badgeWidthFollowsCharacters_data();
    void badgeWidthFollowsCharacters();
    void tileHasGreenInitialAndRedBadgeCorner();
    void paintsForPixelRatio();
    void peakOfTheBounceFitsTheIcon();
    void screenshots();
};

void TrayTileTest::badgeWidthFollowsCharacters_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // Widths are for a 100 pixel tile and follow the shown text, not the number: 42 and 99 share
    // 50, while 100 is shown as 99+ and takes 62.
    QTest::newRow("1 character") << qint64(7) << QStringLiteral("7") << 42;
    QTest::newRow("2 characters") << qint64(42) << QStringLiteral("42") << 50;
    QTest::newRow("99 is two") << qint64(99) << QStringLiteral("99") << 50;
    QTest::newRow("3 characters") << qint64(100) << QStringLiteral("99+") << 62;
}

void TrayTileTest::badgeWidthFollowsCharacters()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QFETCH(int, width);
    QCOMPARE(TrayTile::badgeText(count), text);
    const QImage image = TrayTile{QStringLiteral("A"), count}.image(100);
    // The badge's middle row: the tile is green up to the badge's left edge.
    const int row = 21;
    // Walks right to the first red pixel. A one-character badge starts near x = 58, giving 100 -
    // 58 = 42; with no red at all the walk stops at 100 and the width comes out as 0.
    int left = 0;
    while (left < 100 && !isRed(image.pixelColor(left, row)))
        ++left;
    QVERIFY2(qAbs((100 - left) - width) <= 2, qPrintable(QString::number(100 - left)));
    // Flush with the top edge, and 42 % of the tile high.
    const int column = 100 - width / 2;
    QVERIFY(isRed(image.pixelColor(column, 1)));
    QVERIFY(isRed(image.pixelColor(column, 40)));
    // Rows 40 and 44 bracket the bottom edge at 42 and leave room for a blended edge row.
    QVERIFY(!isRed(image.pixelColor(column, 44)));
}

void TrayTileTest::tileHasGreenInitialAndRedBadgeCorner()
{
    const QImage plain = TrayTile{QStringLiteral("Q"), 0}.image(100);
    QCOMPARE(plain.pixelColor(8, 50), QColor(18, 48, 31));
    QCOMPARE(plain.pixelColor(0, 0).alpha(), 0);
    int green = 0;
    for (int y = 25; y < 75; ++y) {
        for (int x = 25; x < 75; ++x)
            green += isInitialGreen(plain.pixelColor(x, y)) ? 1 : 0;
    }
    // More than 150 of the 2500 pixels in the middle square must belong to the letter, so a
    // missing or tiny glyph fails.
    QVERIFY2(green > 150, qPrintable(QString::number(green)));
    // A count of 0 draws no badge: the same point is red in the badged tile below.
    QVERIFY(!isRed(plain.pixelColor(95, 20)));

    const QImage badged = TrayTile{QStringLiteral("Q"), 3}.image(100);
    QVERIFY(isRed(badged.pixelColor(95, 20)));
    // The badge is a pill: its own top-right corner stays clear.
    QVERIFY(!isRed(badged.pixelColor(99, 0)));
    QCOMPARE(badged.pixelColor(8, 50), QColor(18, 48, 31));
}

void TrayTileTest::paintsForPixelRatio()
{
    const TrayTile tile{QStringLiteral("B"), 5};
    const QImage crisp = tile.image(22, 2.0);
    // 22 logical pixels at ratio 2.0 make 44 device pixels; the probe at (38, 11) below is in
    // device pixels as well.
    QCOMPARE(crisp.size(), QSize(44, 44));
    QCOMPARE(crisp.devicePixelRatio(), 2.0);
    const QPixmap fromIcon = tile.icon().pixmap(QSize(22, 22), 2.0);
    QCOMPARE(fromIcon.size(), QSize(44, 44));
    QVERIFY(isRed(fromIcon.toImage().pixelColor(38, 11)));
}

void TrayTileTest::peakOfTheBounceFitsTheIcon()
{
    const auto drawn = [](qreal scale) {
        return TrayTile{QStringLiteral("W"), 100, scale}.icon().pixmap(QSize(100, 100), 1.0).toImage();
    };
    const auto count = [](const QImage &image, const std::function<bool(const QColor &)> &test) {
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                pixels += test(image.pixelColor(x, y)) ? 1 : 0;
        }
        return pixels;
    };
    const QImage rest = drawn(1.0);
    const QImage peak = drawn(TrayTile::peakScale);
    // Grown by the scale in both directions, nothing cut: the tile and its badge.
    const qreal area = TrayTile::peakScale * TrayTile::peakScale;
    const auto opaque = [](const QColor &colour) { return colour.alpha() > 128; };
    // Growing both sides by the scale multiplies the area by its square. Anything cut off at the
    // icon's edge would pull the ratio below that.
    const qreal tileGrowth = qreal(count(peak, opaque)) / count(rest, opaque);
    const qreal badgeGrowth = qreal(count(peak, isRed)) / count(rest, isRed);
    QVERIFY2(qAbs(tileGrowth - area) < 0.05, qPrintable(QString::number(tileGrowth)));
    QVERIFY2(qAbs(badgeGrowth - area) < 0.08, qPrintable(QString::number(badgeGrowth)));
    // At rest, room all round.
    QCOMPARE(rest.pixelColor(50, 2).alpha(), 0);
    QCOMPARE(rest.pixelColor(97, 8).alpha(), 0);
}

void TrayTileTest::screenshots()
{
    const QString dir = TestSupport::artifactsDir();
    auto tray = std::make_unique<FakeTrayIcon>();
    // Taken before the move, which leaves tray empty; the test reads the icons set by the
    // controller through it.
    FakeTrayIcon *seen = tray.get();
    MenuBarController controller(std::move(tray));
    QImage generic = seen->icons.last().pixmap(QSize(64, 64), 1.0).toImage();
    QVERIFY(opaquePixels(generic) > 100);

    // The tray's sizes side by side on a panel-like strip, then large.
    const auto strip = [](const QIcon &icon, const QColor &background) {
        // Four icons take 142 pixels and five gaps of 12 take 60: one before, three between and
        // one after.
        QImage image(QSize(22 + 24 + 32 + 64 + 60, 72), QImage::Format_ARGB32);
        image.fill(background);
        QPainter painter(&image);
        int x = 12;
        for (const int size : {22, 24, 32, 64}) {
            icon.paint(&painter, QRect(x, (72 - size) / 2, size, size));
            x += size + 12;
        }
        return image;
    };
    QVERIFY(strip(seen->icons.last(), QColor(0x30, 0x30, 0x30)).save(dir + QStringLiteral("/tray-icon-generic.png")));
    controller.addMessage(QStringLiteral("quill"), QStringLiteral("@quill"), QStringLiteral("hello"));
    controller.addMessage(QStringLiteral("quill"), QStringLiteral("@quill"), QStringLiteral("again"));
    QVERIFY(strip(TrayTile{QStringLiteral("Q"), 2}.icon(), QColor(0x30, 0x30, 0x30))
                .save(dir + QStringLiteral("/tray-icon-badge.png")));
    QVERIFY(strip(TrayTile{QStringLiteral("Q"), 120}.icon(), QColor(0xee, 0xee, 0xee))
                .save(dir + QStringLiteral("/tray-icon-badge-99plus.png")));
}

QTEST_MAIN(TrayTileTest)
#include "tst_traytile.moc"
