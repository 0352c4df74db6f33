/*
 * Checks the small widgets the windows share: the coloured avatar tile, the account type badge and
 * the two-coloured handle text. The pure rules (colour index, initial, badge kind, shown text) run
 * from tables: QTest calls a test once per row of the function with the same name plus _data.
 * Painting and layout are checked on real widgets, drawn into an image by render() or placed in a
 * shown window. The last test leaves a picture of the widgets side by side for a person to look
 * at.
 */
#include "support/TestSupport.h"
#include "windows/HandleLabel.h"
#include "windows/SharedUI.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

using Palette::SystemColor;

// QTest keeps table cells by metatype, so both enums are declared before addColumn and QFETCH use
// them as column types.
Q_DECLARE_METATYPE(Palette::SystemColor)
Q_DECLARE_METATYPE(AccountTypeBadge::Kind)

namespace {

// DrawWindowBackground is left out, so pixels the widget doesn't paint stay at alpha 0; the
// rounded corner check of the avatar rests on that. The image has one pixel per logical pixel, so
// widget coordinates can be used to read it.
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
    // The pairs also fix the palette's order: 1 is green, 3 purple, 4 pink, 5 teal and 7 red.
    // Reordering it would recolour the tiles of existing handles.
    QTest::newRow("empty: the offset basis") << QString() << 5 << SystemColor::teal;
    QTest::newRow("a") << QStringLiteral("a") << 4 << SystemColor::pink;
    QTest::newRow("abc") << QStringLiteral("abc") << 3 << SystemColor::purple;
    QTest::newRow("@") << QStringLiteral("@") << 7 << SystemColor::red;
    // Three UTF-8 bytes per character (hashing UTF-16 units would give index 2).
    QTest::newRow("Chinese") << QStringLiteral("小明") << 7 << SystemColor::red;
    // A leading "@" is hashed like any other byte.
    QTest::newRow("alice") << QStringLiteral("alice") << 7 << SystemColor::red;
    QTest::newRow("@alice") << QStringLiteral("@alice") << 1 << SystemColor::green;
}

void SharedUITest::avatarColour()
{
    QFETCH(QString, handle);
    QFETCH(int, index);
    QFETCH(SystemColor, tint);
    QCOMPARE(AgentAvatar::paletteIndex(handle), index);
    QCOMPARE(AgentAvatar::tint(handle), tint);
}

// The initial is the first character as a reader sees it, in upper case, and may hold several code
// points: e stays with its combining accent, and the emoji is two symbols with a joiner between
// them. Upper-casing can lengthen it too, as ß turns into SS.
void SharedUITest::avatarInitial_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("initial");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("letter") << QStringLiteral("bob") << QStringLiteral("B");
    QTest::newRow("at sign") << QStringLiteral("@") << QStringLiteral("@");
    QTest::newRow("Chinese") << QStringLiteral("小明") << QStringLiteral("小");
    QTest::newRow("combining mark") << QStringLiteral("e\u0301va") << QStringLiteral("E\u0301");
    QTest::newRow("sharp s") << QStringLiteral("\u00dfer") << QStringLiteral("SS");
    QTest::newRow("emoji sequence") << QStringLiteral("\U0001F469\u200D\U0001F4BBdev")
                                    << QStringLiteral("\U0001F469\u200D\U0001F4BB");
}

void SharedUITest::avatarInitial()
{
    QFETCH(QString, handle);
    QFETCH(QString, initial);
    QCOMPARE(AgentAvatar::initial(handle), initial);
}

void SharedUITest::avatarDrawsItsColourAndHidesFromAssistiveTechnologies()
{
    AgentAvatar avatar(QStringLiteral("a"), 40);
    QCOMPARE(avatar.size(), QSize(40, 40));
    const QImage image = render(avatar);
    const QColor pink = Palette::systemColor(SystemColor::pink, avatar.palette());
    QCOMPARE(image.pixelColor(6, 20), pink);     // inside the tile, left of the letter
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // the rounded corner
    bool letter = false;                         // white pixels of the initial in the middle
    // Scans the middle row from x = 10 to 29 and stops at the first near-white pixel. Where the
    // strokes fall depends on the font, so no fixed position is tested.
    for (int x = 10; x < 30 && !letter; ++x)
        letter = image.pixelColor(x, 20).lightness() > 240;
    QVERIFY(letter);

    // The tile is mere decoration to a screen reader: its interface exists but is marked invisible
    // and has no name.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&avatar);
    QVERIFY(accessible);
    QVERIFY(accessible->state().invisible);
    QCOMPARE(accessible->text(QAccessible::Name), QString());
}

// Kinds match whole words without regard to case, and nothing is trimmed: a leading space, or a
// hyphen in place of the underscore, falls back to personal, as do empty and unknown values.
void SharedUITest::badgeKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<AccountTypeBadge::Kind>("expected");
    QTest::addColumn<QString>("label");
    using Kind = AccountTypeBadge::Kind;
    QTest::newRow("official") << QStringLiteral("official") << Kind::official << QStringLiteral("官方号");
    QTest::newRow("official agent in capitals")
        << QStringLiteral("OFFICIAL_AGENT") << Kind::official << QStringLiteral("官方号");
    QTest::newRow("public") << QStringLiteral("public") << Kind::publicAgent << QStringLiteral("公共号");
    QTest::newRow("public agent, mixed case")
        << QStringLiteral("Public_Agent") << Kind::publicAgent << QStringLiteral("公共号");
    QTest::newRow("leading space") << QStringLiteral(" official") << Kind::personal << QStringLiteral("个人号");
    QTest::newRow("hyphen") << QStringLiteral("official-agent") << Kind::personal << QStringLiteral("个人号");
    QTest::newRow("empty") << QString() << Kind::personal << QStringLiteral("个人号");
    QTest::newRow("other") << QStringLiteral("agent") << Kind::personal << QStringLiteral("个人号");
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
    auto *badge = new AccountTypeBadge(QStringLiteral("official"));
    // Stretch 1 in a 500 pixel row would offer the badge the spare width; its size must still
    // equal the size hint.
    layout->addWidget(badge, 1);
    row.resize(500, 80);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QCOMPARE(badge->size(), badge->sizeHint());
    const QSizeF ideal = AccountTypeBadge::idealSize(QStringLiteral("official"));
    QVERIFY(ideal.width() > 16 && ideal.height() > 4); // label plus padding
    row.resize(20, 10);
    // Lets pending layout events run before the size is read again.
    QTest::qWait(0);
    QCOMPARE(badge->size(), badge->sizeHint());
}

void SharedUITest::handleText_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("bob") << QStringLiteral("@bob");
    QTest::newRow("empty: a lone at sign") << QString() << QStringLiteral("@");
    QTest::newRow("already with an at sign: two") << QStringLiteral("@bob") << QStringLiteral("@@bob");
    QTest::newRow("markup stays text") << QStringLiteral("<b>x</b>") << QStringLiteral("@<b>x</b>");
}

void SharedUITest::handleText()
{
    QFETCH(QString, handle);
    QFETCH(QString, shown);
    // Inside the class the plain name means the test slot, so the leading :: is needed to reach
    // the free function.
    const HandleText text = ::handleText(handle, QFont::DemiBold);
    QCOMPARE(text.plainText(), shown);
    const QPalette palette = QApplication::palette();
    const StyledText runs = text.runs(palette);
    // There are two runs even for an empty handle, whose second run is then an empty string.
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0], (StyledRun{QStringLiteral("@"), Palette::accent(palette)}));
    QCOMPARE(runs[1], (StyledRun{handle, Palette::primary(palette)}));
}

void SharedUITest::handleTextKeepsItsWeightInTheCallersFont()
{
    const HandleText text = ::handleText(QStringLiteral("bob"), QFont::DemiBold);
    // The caller's font is light and italic; only its weight is replaced, so size and slant must
    // survive.
    QFont callers = Palette::font(Palette::TextStyle::title2, QFont::Light);
    callers.setItalic(true);
    const QFont drawn = text.font(callers);
    QCOMPARE(drawn.weight(), QFont::DemiBold);
    QCOMPARE(drawn.pointSizeF(), callers.pointSizeF());
    QVERIFY(drawn.italic());

    // One line, cut at its end in a narrow label.
    HandleLabel label(::handleText(QStringLiteral("a-very-long-handle-that-does-not-fit"), QFont::DemiBold),
                      Palette::font(Palette::TextStyle::body));
    QCOMPARE(label.accessibleName(), QStringLiteral("@a-very-long-handle-that-does-not-fit"));
    // A minimum width below the preferred one lets a layout squeeze the label, and equal heights
    // rule out wrapping to a second line. The accessible name above keeps the whole handle.
    QVERIFY(label.minimumSizeHint().width() < label.sizeHint().width());
    QCOMPARE(label.minimumSizeHint().height(), label.sizeHint().height());
}

void SharedUITest::screenshot()
{
    QWidget sheet;
    // render() leaves out the window background, so the sheet has to fill its own or the picture
    // would be transparent behind the widgets.
    sheet.setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(&sheet);
    // The handles include the odd cases: a lone @, an empty one without an initial, and ß, whose
    // initial is two letters wide.
    for (const QString &handle : {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("小明"),
                                  QStringLiteral("@"), QString(), QStringLiteral("\u00dfer")})
        layout->addWidget(new AgentAvatar(handle, 36));
    for (const QString &kind : {QStringLiteral("official"), QStringLiteral("public_agent"), QStringLiteral("personal")})
        layout->addWidget(new AccountTypeBadge(kind));
    layout->addWidget(new HandleLabel(::handleText(QStringLiteral("alice"), QFont::DemiBold),
                                      Palette::font(Palette::TextStyle::title2)));
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(render(sheet).save(TestSupport::artifactsDir() + QStringLiteral("/shared-ui.png")));
}

// The Q_OBJECT class is defined in this .cpp and not in a header, so its moc output has to be
// included after it.
QTEST_MAIN(SharedUITest)
#include "tst_shared_ui.moc"
