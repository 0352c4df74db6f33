#include "support/TestSupport.h"
#include "windows/HandleLabel.h"
#include "windows/SharedUI.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

using Palette::SystemColor;

Q_DECLARE_METATYPE(Palette::SystemColor)
Q_DECLARE_METATYPE(AccountTypeBadge::Kind)

namespace {

QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// The window's tile, account badge and handle text.
class SharedUITest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void avatarColour_data();
    void avatarColour();
    void avatarInitial_data();
    void avatarInitial();
    void avatarDrawsItsColourAndHidesFromAssistiveTechnologies();
    void badgeKind_data();
    void badgeKind();
    void badgeKeepsItsIdealSize();
    void handleText_data();
    void handleText();
    void handleTextKeepsItsWeightInTheCallersFont();
    void screenshot();
};

void SharedUITest::avatarColour_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<int>("index");
    QTest::addColumn<SystemColor>("tint");
    QTest::newRow("empty: the offset basis") << QString() << 5 << SystemColor::teal;
    QTest::newRow("a") << u"a"_qs << 4 << SystemColor::pink;
    QTest::newRow("abc") << u"abc"_qs << 3 << SystemColor::purple;
    QTest::newRow("@") << u"@"_qs << 7 << SystemColor::red;
    // Three UTF-8 bytes per character (hashing UTF-16 units would give index 2).
    QTest::newRow("Chinese") << u"小明"_qs << 7 << SystemColor::red;
    // A leading "@" is hashed like any other byte.
    QTest::newRow("alice") << u"alice"_qs << 7 << SystemColor::red;
    QTest::newRow("@alice") << u"@alice"_qs << 1 << SystemColor::green;
}

void SharedUITest::avatarColour()
{
    QFETCH(QString, handle);
    QFETCH(int, index);
    QFETCH(SystemColor, tint);
    QCOMPARE(AgentAvatar::paletteIndex(handle), index);
    QCOMPARE(AgentAvatar::tint(handle), tint);
}

void SharedUITest::avatarInitial_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("initial");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("letter") << u"bob"_qs << u"B"_qs;
    QTest::newRow("at sign") << u"@"_qs << u"@"_qs;
    QTest::newRow("Chinese") << u"小明"_qs << u"小"_qs;
    QTest::newRow("combining mark") << u"e\u0301va"_qs << u"E\u0301"_qs;
    QTest::newRow("sharp s") << u"\u00dfer"_qs << u"SS"_qs;
    QTest::newRow("emoji sequence") << u"\U0001F469\u200D\U0001F4BBdev"_qs << u"\U0001F469\u200D\U0001F4BB"_qs;
}

void SharedUITest::avatarInitial()
{
    QFETCH(QString, handle);
    QFETCH(QString, initial);
    QCOMPARE(AgentAvatar::initial(handle), initial);
}

void SharedUITest::avatarDrawsItsColourAndHidesFromAssistiveTechnologies()
{
    AgentAvatar avatar(u"a"_qs, 40);
    QCOMPARE(avatar.size(), QSize(40, 40));
    const QImage image = render(avatar);
    const QColor pink = Palette::systemColor(SystemColor::pink, avatar.palette());
    QCOMPARE(image.pixelColor(6, 20), pink);     // inside the tile, left of the letter
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // the rounded corner
    bool letter = false;                         // white pixels of the initial in the middle
    for (int x = 10; x < 30 && !letter; ++x)
        letter = image.pixelColor(x, 20).lightness() > 240;
    QVERIFY(letter);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&avatar);
    QVERIFY(accessible);
    QVERIFY(accessible->state().invisible);
    QCOMPARE(accessible->text(QAccessible::Name), QString());
}

void SharedUITest::badgeKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<AccountTypeBadge::Kind>("expected");
    QTest::addColumn<QString>("label");
    using Kind = AccountTypeBadge::Kind;
    QTest::newRow("official") << u"official"_qs << Kind::official << u"官方号"_qs;
    QTest::newRow("official agent in capitals") << u"OFFICIAL_AGENT"_qs << Kind::official << u"官方号"_qs;
    QTest::newRow("public") << u"public"_qs << Kind::publicAgent << u"公共号"_qs;
    QTest::newRow("public agent, mixed case") << u"Public_Agent"_qs << Kind::publicAgent << u"公共号"_qs;
    QTest::newRow("leading space") << u" official"_qs << Kind::personal << u"个人号"_qs;
    QTest::newRow("hyphen") << u"official-agent"_qs << Kind::personal << u"个人号"_qs;
    QTest::newRow("empty") << QString() << Kind::personal << u"个人号"_qs;
    QTest::newRow("other") << u"agent"_qs << Kind::personal << u"个人号"_qs;
}

void SharedUITest::badgeKind()
{
    QFETCH(QString, kind);
    QFETCH(AccountTypeBadge::Kind, expected);
    QFETCH(QString, label);
    QCOMPARE(AccountTypeBadge::kindOf(kind), expected);
    AccountTypeBadge badge(kind);
    QCOMPARE(badge.accessibleName(), label);

    const QPalette palette = badge.palette();
    const QColor colour = AccountTypeBadge::color(expected, palette);
    switch (expected) {
    case AccountTypeBadge::Kind::official:
        QCOMPARE(colour, Palette::accent(palette));
        break;
    case AccountTypeBadge::Kind::publicAgent:
        QCOMPARE(colour, Palette::systemColor(SystemColor::blue, palette));
        break;
    case AccountTypeBadge::Kind::personal:
        QCOMPARE(colour, Palette::secondary(palette));
        break;
    }
}

void SharedUITest::badgeKeepsItsIdealSize()
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *badge = new AccountTypeBadge(u"official"_qs);
    layout->addWidget(badge, 1);
    row.resize(500, 80);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QCOMPARE(badge->size(), badge->sizeHint());
    const QSizeF ideal = AccountTypeBadge::idealSize(u"official"_qs);
    QVERIFY(ideal.width() > 16 && ideal.height() > 4); // label plus padding
    row.resize(20, 10);
    QTest::qWait(0);
    QCOMPARE(badge->size(), badge->sizeHint());
}

void SharedUITest::handleText_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << u"bob"_qs << u"@bob"_qs;
    QTest::newRow("empty: a lone at sign") << QString() << u"@"_qs;
    QTest::newRow("already with an at sign: two") << u"@bob"_qs << u"@@bob"_qs;
    QTest::newRow("markup stays text") << u"<b>x</b>"_qs << u"@<b>x</b>"_qs;
}

void SharedUITest::handleText()
{
    QFETCH(QString, handle);
    QFETCH(QString, shown);
    const HandleText text = ::handleText(handle, QFont::DemiBold);
    QCOMPARE(text.plainText(), shown);
    const QPalette palette = QApplication::palette();
    const StyledText runs = text.runs(palette);
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0], (StyledRun{u"@"_qs, Palette::accent(palette)}));
    QCOMPARE(runs[1], (StyledRun{handle, Palette::primary(palette)}));
}

void SharedUITest::handleTextKeepsItsWeightInTheCallersFont()
{
    const HandleText text = ::handleText(u"bob"_qs, QFont::DemiBold);
    QFont callers = Palette::font(Palette::TextStyle::title2, QFont::Light);
    callers.setItalic(true);
    const QFont drawn = text.font(callers);
    QCOMPARE(drawn.weight(), QFont::DemiBold);
    QCOMPARE(drawn.pointSizeF(), callers.pointSizeF());
    QVERIFY(drawn.italic());

    // One line, cut at its end in a narrow label.
    HandleLabel label(::handleText(u"a-very-long-handle-that-does-not-fit"_qs, QFont::DemiBold),
                      Palette::font(Palette::TextStyle::body));
    QCOMPARE(label.accessibleName(), u"@a-very-long-handle-that-does-not-fit"_qs);
    QVERIFY(label.minimumSizeHint().width() < label.sizeHint().width());
    QCOMPARE(label.minimumSizeHint().height(), label.sizeHint().height());
}

void SharedUITest::screenshot()
{
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(&sheet);
    for (const QString &handle : {u"alice"_qs, u"bob"_qs, u"小明"_qs, u"@"_qs, QString(), u"\u00dfer"_qs})
        layout->addWidget(new AgentAvatar(handle, 36));
    for (const QString &kind : {u"official"_qs, u"public_agent"_qs, u"personal"_qs})
        layout->addWidget(new AccountTypeBadge(kind));
    layout->addWidget(
        new HandleLabel(::handleText(u"alice"_qs, QFont::DemiBold), Palette::font(Palette::TextStyle::title2)));
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(render(sheet).save(TestSupport::artifactsDir() + u"/shared-ui.png"_qs));
}

QTEST_MAIN(SharedUITest)
#include "tst_shared_ui.moc"
