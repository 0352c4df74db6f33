/*
 * Checks the layer beneath the notch widgets, with no window on screen. An incoming frame becomes
 * a NotchItem, NotchViewModel holds it and signals each change, and NotchText turns it into
 * display strings cut to a width budget. NotchAnimation and NotchShape are tested as plain values:
 * progress over time, and an outline for a given rectangle. Many tests are table-driven, with a
 * _data slot supplying the rows on which its partner slot runs one by one.
 */
#include "alerts/NotchAnimation.h"
#include "alerts/NotchModel.h"
#include "alerts/NotchShape.h"
#include "alerts/NotchText.h"
#include "alerts/NotchViewModel.h"
#include "app/DesignSystem.h"
#include "ipc/IPCContract.h"
#include "support/ScopedReducedMotion.h"
#include "ui/StyledText.h"

#include <QSignalSpy>
#include <QTest>

class NotchModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemFromFrame_data();
    void itemFromFrame();
    void freshModel();
    void everyFieldAnnouncesItsChange();
    void animateScopesTheAnimation();
    void presetsFollowReducedMotion();
    void springSettles();
    void tokens_data();
    void tokens();
    void units_data();
    void units();
    void truncate_data();
    void truncate();
    void compactLineBudgets_data();
    void compactLineBudgets();
    void handleText_data();
    void handleText();
    void badgeTexts_data();
    void badgeTexts();
    void compactAccessibleName();
    void shapeClampsRadii();
    void avatarInitial_data();
    void avatarInitial();
};

void NotchModelTest::itemFromFrame_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("codeText");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<std::optional<QString>>("expectedCode");
    using S = std::optional<QString>;
    // A missing title falls back to "@" plus the sender, but a title that is present and empty is
    // kept as it is. The two cases must not be merged into a single isEmpty() test.
    QTest::newRow("no title") << S() << S() << QStringLiteral("@bob") << S();
    QTest::newRow("empty title stays") << S(QString()) << S() << QString() << S();
    QTest::newRow("title") << S(QStringLiteral("构建")) << S() << QStringLiteral("构建") << S();
    // Code text follows the opposite rule: empty counts as absent. Nothing is trimmed, so a single
    // space in the next row is still code.
    QTest::newRow("empty code is none") << S() << S(QString()) << QStringLiteral("@bob") << S();
    QTest::newRow("space code stays") << S() << S(QStringLiteral(" ")) << QStringLiteral("@bob")
                                      << S(QStringLiteral(" "));
}

void NotchModelTest::itemFromFrame()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, codeText);
    QFETCH(QString, expectedTitle);
    QFETCH(std::optional<QString>, expectedCode);
    NotifyFrame frame;
    frame.type = QStringLiteral("notify");
    frame.sender = QStringLiteral("bob");
    frame.body = QStringLiteral("hi");
    frame.title = title;
    frame.codeText = codeText;
    frame.msgId = QStringLiteral("m1");
    frame.focused = true;
    // A fixed arrival time is passed in, so item.at can be compared exactly and the result does
    // not depend on the clock.
    const QDateTime arrival = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    const NotchItem item = NotchItem::fromFrame(frame, arrival);
    QCOMPARE(item.sender, QStringLiteral("bob"));
    QCOMPARE(item.title, expectedTitle);
    QCOMPARE(item.body, QStringLiteral("hi"));
    QCOMPARE(item.codeText, expectedCode);
    QCOMPARE(item.msgId, std::optional<QString>(QStringLiteral("m1")));
    QCOMPARE(item.at, arrival);
}

void NotchModelTest::freshModel()
{
    NotchViewModel model;
    QVERIFY(!model.item());
    QCOMPARE(model.state(), NotchState::hidden);
    QCOMPARE(model.unread(), 0);
    QCOMPARE(model.queued(), 0);
    QVERIFY(!model.isPulse());
    QVERIFY(!model.hasNotch());
    // The notch size has usable defaults even while hasNotch is false.
    QCOMPARE(model.notchWidth(), 196.0);
    QCOMPARE(model.notchHeight(), 32.0);
    QCOMPARE(model.replyText(), QString());
    QVERIFY(!model.replyVisible());
    QVERIFY(!model.feedback());
    // The callbacks start out empty, so code that calls them has to check first.
    QVERIFY(!model.onAction && !model.onHoverChange && !model.onContentSize);
    QVERIFY(model.animation().isNone());
}

void NotchModelTest::everyFieldAnnouncesItsChange()
{
    NotchViewModel model;
    struct Case {
        void (NotchViewModel::*signal)();
        std::function<void()> change;
    };
    NotchItem item;
    item.sender = QStringLiteral("bob");
    // All cases run on one model, so each value has to differ from the fresh default, for example
    // 180 against a width of 196. A value equal to the default would emit nothing and fail the
    // first count.
    const QList<Case> cases{
        {&NotchViewModel::itemChanged, [&] { model.setItem(item); }},
        {&NotchViewModel::stateChanged, [&] { model.setState(NotchState::compact); }},
        {&NotchViewModel::unreadChanged, [&] { model.setUnread(3); }},
        {&NotchViewModel::queuedChanged, [&] { model.setQueued(1); }},
        {&NotchViewModel::isPulseChanged, [&] { model.setIsPulse(true); }},
        {&NotchViewModel::hasNotchChanged, [&] { model.setHasNotch(true); }},
        {&NotchViewModel::notchWidthChanged, [&] { model.setNotchWidth(180); }},
        {&NotchViewModel::notchHeightChanged, [&] { model.setNotchHeight(30); }},
        {&NotchViewModel::replyTextChanged, [&] { model.setReplyText(QStringLiteral("ok")); }},
        {&NotchViewModel::replyVisibleChanged, [&] { model.setReplyVisible(true); }},
        {&NotchViewModel::feedbackChanged, [&] { model.setFeedback(QStringLiteral("已复制")); }},
    };
    for (const Case &c : cases) {
        // A new spy for each case counts from zero, so signals from earlier cases do not add up.
        QSignalSpy spy(&model, c.signal);
        c.change();
        QCOMPARE(spy.count(), 1);
        c.change(); // the same value again
        QCOMPARE(spy.count(), 1);
    }
}

void NotchModelTest::animateScopesTheAnimation()
{
    NotchViewModel model;
    NotchAnimation seen;
    // The slot runs inside the emission, on the same thread, so it sees the animation in force at
    // the moment of the change. That is how a view learns whether to animate.
    connect(&model, &NotchViewModel::stateChanged, this, [&] { seen = model.animation(); });
    const NotchAnimation spring = NotchAnimation::spring(0.3, 0.82);
    model.animate(spring, [&] { model.setState(NotchState::compact); });
    QCOMPARE(seen, spring);
    // The animation is cleared again when animate() returns, so it covers the changes made inside
    // the callback and no later ones.
    QVERIFY(model.animation().isNone());
    model.setState(NotchState::expanded);
    // This plain change overwrites the spring stored above with none, which also proves that the
    // signal fired.
    QVERIFY(seen.isNone());
}

void NotchModelTest::presetsFollowReducedMotion()
{
    ScopedReducedMotion reduced(false);
    QCOMPARE(NotchAnimation::appear(), NotchAnimation::spring(0.38, 0.72));
    QCOMPARE(NotchAnimation::expand(), NotchAnimation::spring(0.3, 0.82));
    QCOMPARE(NotchAnimation::hide(), NotchAnimation::spring(0.32, 1.0));
    // The presets look up the setting on each call, so flipping it midway takes effect without
    // rebuilding anything. The springs then turn into short ease-outs, which cannot overshoot.
    reduced.setEnabled(true);
    QCOMPARE(NotchAnimation::appear(), NotchAnimation::easeOut(0.18));
    QCOMPARE(NotchAnimation::expand(), NotchAnimation::easeOut(0.16));
    QCOMPARE(NotchAnimation::hide(), NotchAnimation::easeOut(0.16));
    QCOMPARE(NotchAnimation::feedbackIn(), NotchAnimation::easeOut(0.12));
    QCOMPARE(NotchAnimation::feedbackOut(), NotchAnimation::easeOut(0.2));
}

void NotchModelTest::springSettles()
{
    const NotchAnimation bouncy = NotchAnimation::spring(0.38, 0.72);
    // duration() counts milliseconds while progress() takes seconds, hence the division by 1000.
    const double end = bouncy.duration().count() / 1000.0;
    QVERIFY(end > 0.3 && end < 2);
    QCOMPARE(bouncy.progress(0), 0.0);
    // At the end of its duration the spring has to report 1.0, or the last frame would stop short
    // of the target.
    QCOMPARE(bouncy.progress(end), 1.0);
    double peak = 0;
    for (double t = 0; t < end; t += 0.005)
        peak = std::max(peak, bouncy.progress(t));
    QVERIFY(peak > 1.0); // underdamped: overshoots
    // With damping 1.0 the curve approaches the target from below; sampling every 5 ms checks that
    // it does not pass it.
    const NotchAnimation critical = NotchAnimation::spring(0.32, 1.0);
    for (double t = 0; t < critical.duration().count() / 1000.0; t += 0.005)
        QVERIFY(critical.progress(t) <= 1.0);
    const NotchAnimation easeOut = NotchAnimation::easeOut(0.2);
    QCOMPARE(easeOut.duration().count(), 200);
    QVERIFY(easeOut.progress(0.1) > 0.5); // ease-out runs ahead of linear
    QVERIFY(NotchAnimation().isNone());
    // No animation means already finished, so a caller that applies progress(0) lands on the final
    // value at once.
    QCOMPARE(NotchAnimation().progress(0), 1.0);
}

void NotchModelTest::tokens_data()
{
    QTest::addColumn<QColor>("token");
    QTest::addColumn<int>("rgb");
    QTest::newRow("fg") << DS::fg() << 0xF2F2F2;
    QTest::newRow("mut") << DS::mut() << 0x9D9D9D;
    QTest::newRow("green") << DS::green() << 0x28C840;
    QTest::newRow("line") << DS::line() << 0x333333;
    QTest::newRow("line2") << DS::line2() << 0x3C3C3C;
    QTest::newRow("bubbleIn") << DS::bubbleIn() << 0x141414;
    QTest::newRow("hover") << DS::hover() << 0x0E0E0E;
    QTest::newRow("greenBg") << DS::greenBg() << 0x06140A;
    QTest::newRow("greenBgHover") << DS::greenBgHover() << 0x0A2112;
    QTest::newRow("greenBorder") << DS::greenBorder() << 0x1C4A22;
    QTest::newRow("greenDark") << DS::greenDark() << 0x062B0C;
    QTest::newRow("avatarTop") << DS::avatarTop() << 0x12301F;
    QTest::newRow("avatarBottom") << DS::avatarBottom() << 0x06140D;
    QTest::newRow("tbarTop") << DS::tbarTop() << 0x3A3A3E;
    QTest::newRow("tbarBottom") << DS::tbarBottom() << 0x2C2C30;
    QTest::newRow("tbarTitle") << DS::tbarTitle() << 0x9B9BA1;
    QTest::newRow("tlRed") << DS::tlRed() << 0xFF5F57;
    QTest::newRow("tlYellow") << DS::tlYellow() << 0xFEBC2E;
}

void NotchModelTest::tokens()
{
    QFETCH(QColor, token);
    QFETCH(int, rgb);
    QCOMPARE(token.spec(), QColor::Rgb);
    QCOMPARE(token.alpha(), 255);
    // rgb() carries alpha in its top byte; the mask drops it so that the value can be compared
    // with the 0xRRGGBB of the table.
    QCOMPARE(static_cast<int>(token.rgb() & 0xFFFFFF), rgb);
    // Checks the floating-point channel against the byte: for 0x9D9D9D the shift and mask give
    // 157, and 157 / 255 is about 0.616.
    QCOMPARE(token.redF(), static_cast<float>(((rgb >> 16) & 0xFF) / 255.0));
}

void NotchModelTest::units_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("units");
    // Units measure display width: 1 for a narrow character and 2 for a wide one, with wide
    // starting at U+2E80. They are counted per visible character, so the three emoji joined by
    // U+200D in the last row come to 2, not 6.
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("abc") << QStringLiteral("abc") << 3;
    QTest::newRow("ideographs") << QStringLiteral("你好") << 4;
    QTest::newRow("U+2E80") << QStringLiteral("\u2E80") << 2;
    QTest::newRow("U+2E7F") << QStringLiteral("\u2E7F") << 1;
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << 2;
    QTest::newRow("e + accent") << QStringLiteral("e\u0301") << 1;
    QTest::newRow("family emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << 2;
}

void NotchModelTest::units()
{
    QFETCH(QString, text);
    QFETCH(int, units);
    QCOMPARE(NotchText::units(text), units);
}

void NotchModelTest::truncate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact fit") << QStringLiteral("abcdef") << 6 << QStringLiteral("abcdef");
    // The ellipsis comes on top of the budget: six letters use up all 6 units and the mark is
    // added after them.
    QTest::newRow("one over") << QStringLiteral("abcdefg") << 6 << QStringLiteral("abcdef…");
    // Two ideographs take 4 of the 5 units. A third would need 6, so the remaining unit stays
    // unused.
    QTest::newRow("ideographs") << QStringLiteral("你好世界") << 5 << QStringLiteral("你好…");
    QTest::newRow("empty") << QString() << 3 << QString();
    // With no budget, a text that is not empty shrinks to the bare ellipsis, while an empty text
    // gets none.
    QTest::newRow("zero budget") << QStringLiteral("a") << 0 << QStringLiteral("…");
    // The letter and its combining accent form one character of 1 unit, so "a" plus that pair
    // fills the budget of 2. A cut between code points would lose the accent.
    QTest::newRow("cluster kept whole") << QStringLiteral("ae\u0301b") << 2 << QStringLiteral("ae\u0301…");
}

void NotchModelTest::truncate()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    QCOMPARE(NotchText::truncate(text, max), expected);
}

void NotchModelTest::compactLineBudgets_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("budget");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<int>("bodyUnits");
    const QString longBody = QString(40, u'x');
    const QString cjkTitle = QString(20, QChar(0x4E2D));
    // The title is measured first and the body gets the rest: 20 - 6 for "@alice" - 2 for the
    // spaces = 12. The pill's budget of 35 leaves 27 by the same sum.
    QTest::newRow("short title, wings") << QStringLiteral("@alice") << 20 << QStringLiteral("@alice") << 12;
    QTest::newRow("short title, pill") << QStringLiteral("@alice") << 35 << QStringLiteral("@alice") << 27;
    // The title is cut to 7 ideographs, 14 units, plus an ellipsis of 1. In the pill that leaves
    // 35 - 15 - 2 = 18. Here it would leave 3, yet the body still gets 6, so a line with a long
    // title may exceed its budget.
    QTest::newRow("long CJK title, wings") << cjkTitle << 20 << QString(7, QChar(0x4E2D)) + u'…' << 6;
    QTest::newRow("long CJK title, pill") << cjkTitle << 35 << QString(7, QChar(0x4E2D)) + u'…' << 18;
}

void NotchModelTest::compactLineBudgets()
{
    QFETCH(QString, title);
    QFETCH(int, budget);
    QFETCH(QString, shownTitle);
    QFETCH(int, bodyUnits);
    NotchItem item;
    item.title = title;
    // Forty letters are longer than any body share in the table, so the body is cut in each row
    // and ends in an ellipsis.
    item.body = QString(40, u'x');
    const StyledText line = NotchText::compactLine(item, budget);
    const QString plain = Styled::plainText(line);
    QVERIFY(plain.startsWith(shownTitle + QStringLiteral("  ")));
    const QString body = plain.mid(shownTitle.size() + 2);
    QCOMPARE(body, QString(bodyUnits, u'x') + u'…');
    QCOMPARE(line.last().color, DS::mut());
}

void NotchModelTest::handleText_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<StyledText>("expected");
    // Just a leading "@" is split off and coloured. An empty handle still yields one empty run,
    // whereas "@" alone yields no empty run for the missing name.
    QTest::newRow("with @") << QStringLiteral("@bob")
                            << StyledText{{QStringLiteral("@"), DS::green()}, {QStringLiteral("bob"), DS::fg()}};
    QTest::newRow("without @") << QStringLiteral("构建完成") << StyledText{{QStringLiteral("构建完成"), DS::fg()}};
    QTest::newRow("empty") << QString() << StyledText{{QString(), DS::fg()}};
    QTest::newRow("@ alone") << QStringLiteral("@") << StyledText{{QStringLiteral("@"), DS::green()}};
}

void NotchModelTest::handleText()
{
    QFETCH(QString, handle);
    QFETCH(StyledText, expected);
    QCOMPARE(NotchText::handleText(handle), expected);
}

void NotchModelTest::badgeTexts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<QString>("unread");
    QTest::newRow("0") << 0 << QString() << QString();
    QTest::newRow("1") << 1 << QStringLiteral("+1") << QStringLiteral("1");
    QTest::newRow("99") << 99 << QStringLiteral("+99") << QStringLiteral("99");
    // From 100 on, both badges stop growing, but they mark it differently: "+99" for the queue and
    // "99+" for unread. Zero and negative counts give an empty text.
    QTest::newRow("100") << 100 << QStringLiteral("+99") << QStringLiteral("99+");
    QTest::newRow("250") << 250 << QStringLiteral("+99") << QStringLiteral("99+");
    QTest::newRow("-1") << -1 << QString() << QString();
}

void NotchModelTest::badgeTexts()
{
    QFETCH(int, count);
    QFETCH(QString, queued);
    QFETCH(QString, unread);
    QCOMPARE(NotchText::queuedBadgeText(count), queued);
    QCOMPARE(NotchText::unreadBadgeText(count), unread);
    // The spoken names keep the real number: for 250 the badge shows 99+ while the name says 250.
    QCOMPARE(NotchText::unreadBadgeAccessibleName(count),
             QStringLiteral("未读 ") + QString::number(count) + QStringLiteral(" 条"));
    QCOMPARE(NotchText::queuedBadgeAccessibleName(count),
             QStringLiteral("还有 ") + QString::number(count) + QStringLiteral(" 条排队"));
}

void NotchModelTest::compactAccessibleName()
{
    NotchItem item;
    item.title = QStringLiteral("@bob");
    item.body = QStringLiteral("构建完成，请查看");
    QCOMPARE(NotchText::compactAccessibleName(item, 3, 0),
             QStringLiteral("Quillmote 新消息，@bob：构建完成，请查看，未读 3 条"));
    // The queued part is appended when something is queued; with 0, as above, it is left out. The
    // unread part is there in both.
    QCOMPARE(NotchText::compactAccessibleName(item, 3, 2),
             QStringLiteral("Quillmote 新消息，@bob：构建完成，请查看，未读 3 条，还有 2 条排队"));
    QCOMPARE(NotchText::compactAccessibleHint(), QStringLiteral("移入展开查看快捷操作"));
}

void NotchModelTest::shapeClampsRadii()
{
    const QRectF rect(0, 0, 100, 20);
    // The second radius, 14, is too large for a rectangle 20 high and is cut to 10, half the
    // height. Without that the two curves would not fit along the sides.
    const QPainterPath wings = NotchShape{0, 14}.path(rect);
    QCOMPARE(wings.boundingRect(), rect);
    // The bottom corners are clamped to radius 10: the bottom edge starts 10 from each side.
    QVERIFY(wings.contains(QPointF(50, 19.5)));
    QVERIFY(wings.contains(QPointF(0.5, 0.5)));   // square top corner
    QVERIFY(wings.contains(QPointF(0.5, 9.5)));   // the curve starts at y = 10
    QVERIFY(!wings.contains(QPointF(1, 19)));     // cut away by the rounded bottom corner
    QVERIFY(wings.contains(QPointF(10.5, 19.5))); // past the curve's end at x = 10
    // Straight edges end where the clamped curves begin: (maxX, maxY - 10), (minX + 10, maxY), (minX, minY).
    QList<QPointF> lineEnds;
    // A path stores lines and curves in one flat list of elements. Filtering on isLineTo skips the
    // curve points and leaves the ends of the straight edges.
    for (int i = 0; i < wings.elementCount(); ++i) {
        if (wings.elementAt(i).isLineTo())
            lineEnds << QPointF(wings.elementAt(i));
    }
    // The order matters too: the outline runs from the top left along the top, down the right
    // side, back along the bottom and up to its start.
    QCOMPARE(lineEnds, (QList<QPointF>{{100, 0}, {100, 10}, {10, 20}, {0, 0}}));

    QPainterPath plain;
    plain.addRect(rect);
    const QPainterPath square = NotchShape{0, 0}.path(rect);
    QCOMPARE(square.boundingRect(), rect);
    QVERIFY(square.contains(QPointF(0.5, 19.5)) && square.contains(QPointF(99.5, 19.5)));
    // Nothing may remain after taking the rectangle away, so with zero radii the outline does not
    // reach outside it.
    QCOMPARE(square.subtracted(plain).isEmpty(), true);
}

void NotchModelTest::avatarInitial_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("initial");
    QTest::newRow("bob") << QStringLiteral("bob") << QStringLiteral("B");
    QTest::newRow("empty") << QString() << QString();
    // The initial is a whole visible character, upper-cased together with its accent. Taking the
    // first code unit would give a bare E.
    QTest::newRow("cluster") << QStringLiteral("e\u0301x") << QStringLiteral("E\u0301");
}

void NotchModelTest::avatarInitial()
{
    QFETCH(QString, handle);
    QFETCH(QString, initial);
    QCOMPARE(NotchText::avatarInitial(handle), initial);
}

// Runs on a core application without a GUI, so tests added here must not create widgets or
// pixmaps.
QTEST_GUILESS_MAIN(NotchModelTest)
#include "tst_notch_model.moc"
#include "ui/StyledText.h"
