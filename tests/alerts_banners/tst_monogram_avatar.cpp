/*
 * Checks monograms in three steps: the initials taken from a handle, the pixels of the drawn PNG,
 * and the sharing of drawings between banners. The sharing tests go through
 * CommunicationNotification::enrich and compare data addresses, because equal bytes could still be
 * two separate drawings. Drawings outlast a single call, so the tests share that cache, and the
 * images they compare must stay alive while addresses are checked.
 */
#include "alerts/CommunicationNotification.h"
#include "alerts/MonogramAvatar.h"

#include <QImage>
#include <QTest>

class MonogramAvatarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initials_data();
    void initials();
    void pngIsAGreenDiscWithWhiteLetters_data();
    void pngIsAGreenDiscWithWhiteLetters();
    void bannersOfOneSenderShareOneDrawing();
    void leastRecentlyUsedMonogramIsDrawnAgain();
};

namespace {

const QStringList showsImages = {QStringLiteral("icon-static")};

NotificationImage monogramOf(const QString &sender)
{
    // The capability list names icon-static, so the request may carry an image. No result and a
    // missing hint both end as an empty image.
    const auto enriched = CommunicationNotification::enrich(NotificationRequest{}, sender, showsImages);
    return enriched ? enriched->hints.value(QStringLiteral("image-data")).value<NotificationImage>()
                    : NotificationImage{};
}

// A handle of its own initials for each number.
QString otherSender(int number)
{
    // 0 gives "a.a" with the initials AA, 30 gives "b.e" with BE. Numbers below 676 stay within
    // two letters and do not repeat.
    return QStringLiteral("%1.%2").arg(QChar(u'a' + number / 26)).arg(QChar(u'a' + number % 26));
}

} // namespace

// The rows fix the rule: leading spaces and at-signs go, then dots, hyphens, underscores and
// spaces split the handle. Two or more pieces give the first character of the first two; otherwise
// the first two characters of the trimmed handle are taken, and "?" when nothing is left.
void MonogramAvatarTest::initials_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("initials");
    QTest::newRow("leading at-sign") << QStringLiteral("@alice") << QStringLiteral("AL");
    QTest::newRow("dot") << QStringLiteral("alice.bob") << QStringLiteral("AB");
    QTest::newRow("hyphen and underscore") << QStringLiteral("a-b_c") << QStringLiteral("AB");
    QTest::newRow("one letter") << QStringLiteral("x") << QStringLiteral("X");
    QTest::newRow("at-signs and spaces only") << QStringLiteral("@ @@ ") << QStringLiteral("?");
    QTest::newRow("empty") << QString() << QStringLiteral("?");
    // Empty pieces do not count, so "bob" is the only one and the first two characters of the
    // whole handle are used, dots included.
    QTest::newRow("two dots then bob: one piece") << QStringLiteral("..bob") << QStringLiteral("..");
    QTest::newRow("spaces and at-sign before bo") << QStringLiteral("  @bo") << QStringLiteral("BO");
    QTest::newRow("separators only are not trimmed") << QStringLiteral("._-") << QStringLiteral("._");
    QTest::newRow("space inside splits") << QStringLiteral("@mary ann") << QStringLiteral("MA");
    QTest::newRow("Chinese handle") << QStringLiteral("小明同学") << QStringLiteral("小明");
    QTest::newRow("Chinese pieces") << QStringLiteral("王.芳") << QStringLiteral("王芳");
    // Characters are grapheme clusters, not code units: the letter with its accent is one, and "m"
    // is the second.
    QTest::newRow("combining mark stays with its letter")
        << QStringLiteral("e\u0301mile") << QStringLiteral("E\u0301M");
    QTest::newRow("emoji cluster is one character") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467.x")
                                                    << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467X");
    // Upper-casing comes after the choice of two characters, so "ß" and "a" become three letters;
    // the other order would give "SS".
    QTest::newRow("full upper-casing") << QStringLiteral("ßa") << QStringLiteral("SSA");
}

void MonogramAvatarTest::initials()
{
    QFETCH(QString, handle);
    QTEST(MonogramAvatar::initials(handle), "initials");
}

void MonogramAvatarTest::pngIsAGreenDiscWithWhiteLetters_data()
{
    QTest::addColumn<QString>("handle");
    QTest::newRow("latin") << QStringLiteral("x");
    QTest::newRow("chinese") << QStringLiteral("王");
}

void MonogramAvatarTest::pngIsAGreenDiscWithWhiteLetters()
{
    QFETCH(QString, handle);
    const QByteArray png = MonogramAvatar::pngData(handle);
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(176, 176));

    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(175, 175)), 0);
    QCOMPARE(MonogramAvatar::brandGreen(), QColor(40, 200, 64));
    // Points on the two axes, six pixels in from each side (175 - 6 = 169): the disc must nearly
    // fill the square, and the letters must not reach that far.
    for (const QPoint &edge : {QPoint(88, 6), QPoint(6, 88), QPoint(169, 88), QPoint(88, 169)})
        QCOMPARE(image.pixelColor(edge), MonogramAvatar::brandGreen());

    // The letters are drawn at 0.42 of the side (73.92 px): a capital or an ideograph stands well over
    // half of that high, and never higher than the font's size.
    QRect letters;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // The green has only 40 red and 64 blue, so it stays out. A blended edge pixel counts
            // from about three quarters white: 40 + 0.75 × 215 is about 201.
            if (colour.red() > 200 && colour.blue() > 200)
                letters |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(letters.height() >= 48 && letters.height() <= 74, qPrintable(QString::number(letters.height())));

    // Counts fully white, opaque pixels in the middle 40 by 40 square; more than 40 of its 1600
    // show that the letters sit at the centre.
    int white = 0;
    for (int y = 68; y < 108; ++y) {
        for (int x = 68; x < 108; ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    }
    QVERIFY2(white > 40, qPrintable(QString::number(white)));
    image.save(QStringLiteral(QUILLMOTE_ARTIFACTS_DIR "/monogram-") + QString::fromLatin1(QTest::currentDataTag()) +
               QStringLiteral(".png"));
}

// "alice", "@alice" and "al" all give AL, so drawings are shared by initials rather than by
// handle, while "bob" gives BO and needs its own.
void MonogramAvatarTest::bannersOfOneSenderShareOneDrawing()
{
    const NotificationImage first = monogramOf(QStringLiteral("alice"));
    // Comes before the address checks because two empty byte arrays can have the same address as
    // well. Each pixel takes four bytes.
    QCOMPARE(first.data.size(), MonogramAvatar::pixelSize * MonogramAvatar::pixelSize * 4);
    // The same initials are the same picture: no banner holds pixels of its own.
    for (const QString &sender : {QStringLiteral("alice"), QStringLiteral("@alice"), QStringLiteral("al")})
        QCOMPARE(monogramOf(sender).data.constData(), first.data.constData());
    QVERIFY(monogramOf(QStringLiteral("bob")).data.constData() != first.data.constData());
}

void MonogramAvatarTest::leastRecentlyUsedMonogramIsDrawnAgain()
{
    const NotificationImage kept = monogramOf(QStringLiteral("zoe"));
    const NotificationImage dropped = monogramOf(QStringLiteral("yan"));
    // With room for N monograms, the N - 1 others and the constantly used "zoe" fill the cache and
    // push out "yan". With one fewer, "yan" would still fit.
    const int others = static_cast<int>(CommunicationNotification::cachedMonograms) - 1;
    for (int i = 0; i < others; ++i) {
        monogramOf(otherSender(i));
        // Used all along, so never the least recently used.
        QCOMPARE(monogramOf(QStringLiteral("zoe")).data.constData(), kept.data.constData());
    }
    // `dropped` still holds its pixels, so a new drawing cannot land at the same address.
    const NotificationImage redrawn = monogramOf(QStringLiteral("yan"));
    QVERIFY(redrawn.data.constData() != dropped.data.constData());
    // The same initials must give the same bytes when drawn anew.
    QCOMPARE(redrawn.data, dropped.data);
}

QTEST_MAIN(MonogramAvatarTest)
#include "tst_monogram_avatar.moc"
