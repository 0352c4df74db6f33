/*
 * Checks how a message turns into a bubble on two levels: the static functions that choose side,
 * badge and blocks from the message data, and the finished widget with its texts, colours,
 * wrapping and selection. Small builders make the messages and the expected blocks, so each test
 * states just what it varies. The widget tests find their parts by the object names "bubble" and
 * "statusLine" and read the words through SelectableText children, so renaming those or drawing
 * text another way breaks them. Tests that depend on window geometry, colours or input show the
 * widget and wait for its exposure first.
 */
#include "common/Text.h"
#include "support/DeepContent.h"
#include "ui/SelectableText.h"
#include "windows/Native/DeliveryStatus.h"
#include "windows/Native/NativeMessageBubble.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>
#include <QVBoxLayout>

namespace {

using Block = NativeMessageBubble::Block;
using Kind = Block::Kind;

// Malformed JSON gives a default JSONValue instead of an error, so a slip in a literal shows up
// later as a failed comparison.
JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text)).value_or(JSONValue());
}

// Id, peer and time are fixed. Leaving out the status means that the message has none, which
// differs from an empty one.
Message message(const QString &direction, const QString &type, const JSONValue &content,
                std::optional<QString> status = std::nullopt)
{
    return Message{QStringLiteral("m1"),
                   QStringLiteral("alice"),
                   direction,
                   type,
                   std::move(status),
                   QStringLiteral("2025-03-01T10:00:00Z"),
                   content};
}

Message textMessage(const QString &direction, std::optional<QString> status = std::nullopt)
{
    return message(direction, QStringLiteral("chat"), json(R"({"text":"hello"})"), std::move(status));
}

// A label has a symbol and a title but no text of its own. QCOMPARE looks at whole blocks, so the
// empty last field is part of the expectation.
Block label(const char *symbol, const QString &title)
{
    return Block{Kind::label, QString::fromLatin1(symbol), title, {}};
}

Block header(const char *symbol, const QString &title)
{
    return Block{Kind::header, QString::fromLatin1(symbol), title, {}};
}

Block text(const QString &text)
{
    return Block{Kind::text, {}, {}, text};
}

// Collects the texts at any depth below the widget, in the order of the object tree and not by
// position on screen. Symbols do not appear here, as they are not SelectableText.
QStringList shownTexts(const QWidget &bubble)
{
    QStringList texts;
    for (const SelectableText *view : bubble.findChildren<SelectableText *>())
        texts << view->text();
    return texts;
}

// The point is in the widget's own coordinates while the grabbed image counts device pixels. At a
// ratio of 2, the point (10, 5) reads image pixel (20, 10).
QColor pixel(QWidget &widget, QPoint point)
{
    return widget.grab().toImage().pixelColor(point * widget.devicePixelRatioF());
}

} // namespace

// Lets the test table carry these types through addColumn() and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Block)
Q_DECLARE_METATYPE(QList<Block>)
Q_DECLARE_METATYPE(std::optional<DeliveryStatus::Badge>)

// One message as its bubble shows it: the side, the header, one block per part and the delivery status.
class BubbleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls each _data slot to fill the table for the slot of the same name, which then
    // runs once per row. A slot without such a partner runs once.
    void deliveryStatus_data();
    void deliveryStatus();
    void onlySentMessagesShowTheirStatus_data();
    void onlySentMessagesShowTheirStatus();
    void blocks_data();
    void blocks();
    void sidesAndColours();
    void statusLine();
    void showsPartsAsPlainTextInOrder();
    void textWrapsAndIsCopied();
    void deeplyNestedContentOpensCut_data();
    void deeplyNestedContentOpensCut();
    void longTextIsShownWhole();
    void longTextsShowWhole_data();
    void longTextsShowWhole();
};

// Maps each status word to its badge. A badge has either a symbol name or a glyph text, never both
// in these rows, and a label beside it.
void BubbleTest::deliveryStatus_data()
{
    using Badge = DeliveryStatus::Badge;
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<std::optional<Badge>>("badge");
    const auto symbol = [](const char *name, const QString &label) {
        return std::optional<Badge>(Badge{QString::fromLatin1(name), std::nullopt, label});
    };
    const auto glyph = [](const QString &text, const QString &label) {
        return std::optional<Badge>(Badge{std::nullopt, text, label});
    };
    QTest::newRow("queued") << std::optional<QString>(QStringLiteral("queued"))
                            << symbol("hourglass", QStringLiteral("排队中"));
    // Some words share one badge: created looks like queued, and executing like processing.
    QTest::newRow("created") << std::optional<QString>(QStringLiteral("created"))
                             << symbol("hourglass", QStringLiteral("排队中"));
    QTest::newRow("sent") << std::optional<QString>(QStringLiteral("sent"))
                          << glyph(QStringLiteral("\u2713"), QStringLiteral("已发送"));
    // Two check marks stand for delivered and for received, so just the label tells them apart.
    // One mark means sent.
    QTest::newRow("delivered") << std::optional<QString>(QStringLiteral("delivered"))
                               << glyph(QStringLiteral("\u2713\u2713"), QStringLiteral("已送达"));
    QTest::newRow("received") << std::optional<QString>(QStringLiteral("received"))
                              << glyph(QStringLiteral("\u2713\u2713"), QStringLiteral("已接收"));
    QTest::newRow("read") << std::optional<QString>(QStringLiteral("read"))
                          << symbol("checkmark.circle.fill", QStringLiteral("已读"));
    QTest::newRow("processing") << std::optional<QString>(QStringLiteral("processing"))
                                << symbol("gearshape", QStringLiteral("处理中"));
    QTest::newRow("executing") << std::optional<QString>(QStringLiteral("executing"))
                               << symbol("gearshape", QStringLiteral("处理中"));
    QTest::newRow("waiting_user") << std::optional<QString>(QStringLiteral("waiting_user"))
                                  << symbol("hand.raised", QStringLiteral("待确认"));
    QTest::newRow("approved") << std::optional<QString>(QStringLiteral("approved"))
                              << symbol("checkmark.seal", QStringLiteral("已批准"));
    // Has the same symbol as read, again with a different label.
    QTest::newRow("completed") << std::optional<QString>(QStringLiteral("completed"))
                               << symbol("checkmark.circle.fill", QStringLiteral("已完成"));
    QTest::newRow("rejected") << std::optional<QString>(QStringLiteral("rejected"))
                              << symbol("xmark.circle", QStringLiteral("已拒绝"));
    QTest::newRow("failed") << std::optional<QString>(QStringLiteral("failed"))
                            << symbol("exclamationmark.triangle", QStringLiteral("发送失败"));
    // From here on no badge is expected. The status must match exactly: a capital letter, a
    // leading space or an unknown word gives none, just as an absent or empty status does.
    QTest::newRow("absent") << std::optional<QString>() << std::optional<Badge>();
    QTest::newRow("empty") << std::optional<QString>(QStringLiteral("")) << std::optional<Badge>();
    QTest::newRow("capital") << std::optional<QString>(QStringLiteral("Sent")) << std::optional<Badge>();
    QTest::newRow("padded") << std::optional<QString>(QStringLiteral(" sent")) << std::optional<Badge>();
    QTest::newRow("unknown") << std::optional<QString>(QStringLiteral("bounced")) << std::optional<Badge>();
}

void BubbleTest::deliveryStatus()
{
    QFETCH(std::optional<QString>, status);
    QFETCH(std::optional<DeliveryStatus::Badge>, badge);
    QCOMPARE(DeliveryStatus::badge(status), badge);
}

// Only the exact lower-case word "out" counts as sent. Any other direction in the table, even
// "OUT", is treated as received.
void BubbleTest::onlySentMessagesShowTheirStatus_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<bool>("outgoing");
    QTest::newRow("out") << QStringLiteral("out") << true;
    QTest::newRow("Out") << QStringLiteral("Out") << false;
    QTest::newRow("OUT") << QStringLiteral("OUT") << false;
    QTest::newRow("in") << QStringLiteral("in") << false;
    QTest::newRow("outgoing") << QStringLiteral("outgoing") << false;
    QTest::newRow("empty") << QStringLiteral("") << false;
}

void BubbleTest::onlySentMessagesShowTheirStatus()
{
    QFETCH(QString, direction);
    QFETCH(bool, outgoing);
    // "sent" is a status that has a badge, so a missing badge below can come from the direction
    // alone.
    const Message sent = textMessage(direction, QStringLiteral("sent"));
    QCOMPARE(NativeMessageBubble::isOutgoing(sent), outgoing);
    QCOMPARE(NativeMessageBubble::statusBadge(sent).has_value(), outgoing);
    NativeMessageBubble bubble(sent);
    // For a received message the status line must not exist at all; a hidden one would still be
    // found and fail the test.
    QCOMPARE(bubble.findChild<QWidget *>(QStringLiteral("statusLine")) != nullptr, outgoing);
}

// Each row gives a message type, its content and the full list of blocks expected, so order and
// number count as well as the fields.
void BubbleTest::blocks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<JSONValue>("content");
    QTest::addColumn<QList<Block>>("expected");

    // Wraps a JSON array as {"parts": ...}, the form in which a message holds several parts.
    const auto parts = [](const char *partsJson) {
        return JSONValue::parse(QByteArray(R"({"parts":)") + partsJson + "}").value_or(JSONValue());
    };
    const QString chat = QStringLiteral("chat");

    // An unknown size is shown as a dash after the name and does not drop out of the title.
    QTest::newRow("file without a size") << chat << parts(R"([{"kind":"file","name":"report.pdf"}])")
                                         << QList<Block>{label("paperclip", QStringLiteral("report.pdf · —"))};
    // 1536 bytes divided by 1024 give 1.5 KB. The title falls back to "file", and neither the MIME
    // type nor the data reaches the block.
    QTest::newRow("file without a name") << chat
                                         << parts(R"([{"kind":"file","bytes":1536,"mime":"text/plain","data":"aGk="}])")
                                         << QList<Block>{label("paperclip", QStringLiteral("file · 1.5 KB"))};
    // The alt text alone becomes the title. Unlike a file, an image shows no size although one is
    // given.
    QTest::newRow("image") << chat << parts(R"([{"kind":"image","alt":"diagram","mime":"image/png","bytes":9}])")
                           << QList<Block>{label("photo", QStringLiteral("diagram"))};
    QTest::newRow("image without alt") << chat << parts(R"([{"kind":"image"}])")
                                       << QList<Block>{label("photo", QStringLiteral("图片"))};
    QTest::newRow("tool call") << chat << parts(R"([{"kind":"tool_call","name":"grep","args":{"q":1}}])")
                               << QList<Block>{label("wrench.and.screwdriver", QStringLiteral("grep"))};
    // An empty name is treated like a missing one and gets the general title.
    QTest::newRow("tool call without a name")
        << chat << parts(R"([{"kind":"tool_call","name":""}])")
        << QList<Block>{label("wrench.and.screwdriver", QStringLiteral("工具调用"))};
    // Only the boolean true means success: the number 1 in the second part yields the failure
    // label. Neither the result nor the error text may reach a block.
    QTest::newRow("tool results") << chat
                                  << parts(R"([{"kind":"tool_result","ok":true,"result":"secret"},)"
                                           R"({"kind":"tool_result","ok":1,"error":"boom"}])")
                                  << QList<Block>{label("checkmark.circle", QStringLiteral("工具结果 · 成功")),
                                                  label("xmark.circle", QStringLiteral("工具结果 · 失败"))};
    const QString codeSymbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
    // The caption prefers the path to the language. Run c has neither and so has no symbol either.
    // Run d has a path that is present but empty: it still wins over the language, which leaves
    // the symbol with an empty title.
    QTest::newRow("code captions") << chat
                                   << parts(
                                          R"([{"kind":"code","code":"run a","path":"src/a.c","lang":"c"},)"
                                          R"({"kind":"code","code":"run b","lang":"c"},{"kind":"code","code":"run c"},)"
                                          R"({"kind":"code","code":"run d","path":"","lang":"c"}])")
                                   << QList<Block>{
                                          {Kind::code, codeSymbol, QStringLiteral("src/a.c"), QStringLiteral("run a")},
                                          {Kind::code, codeSymbol, QStringLiteral("c"), QStringLiteral("run b")},
                                          {Kind::code, {}, {}, QStringLiteral("run c")},
                                          {Kind::code, codeSymbol, {}, QStringLiteral("run d")}};
    // A data part without its json is still shown, with <null> as the text.
    QTest::newRow("data without json") << chat << parts(R"([{"kind":"data","mime":"application/json"}])")
                                       << QList<Block>{{Kind::data, QStringLiteral("curlybraces"),
                                                        QStringLiteral("结构化数据"), QStringLiteral("<null>")}};
    // Content that is not an object has no parts to read, so the whole value is shown as one data
    // block.
    QTest::newRow("bare string content") << chat << JSONValue::fromString(QStringLiteral("hi"))
                                         << QList<Block>{{Kind::data, QStringLiteral("curlybraces"),
                                                          QStringLiteral("结构化数据"),
                                                          JSONValue::fromString(QStringLiteral("hi")).pretty()}};
    // Kinds are case-sensitive: "Text" is not "text". The unknown part is kept as a raw block,
    // with the kind as its title and the complete part printed below.
    const JSONValue unknown = json(R"({"kind":"Text","text":"x"})");
    QTest::newRow("unknown kind") << chat << parts(R"([{"kind":"Text","text":"x"}])")
                                  << QList<Block>{{Kind::raw, {}, QStringLiteral("Text"), unknown.pretty()}};
    // Equal neighbours must stay separate blocks, neither merged nor dropped.
    QTest::newRow("three identical texts")
        << chat
        << parts(R"([{"kind":"text","text":"same"},{"kind":"text","text":"same"},{"kind":"text","text":"same"}])")
        << QList<Block>{text(QStringLiteral("same")), text(QStringLiteral("same")), text(QStringLiteral("same"))};

    // An empty title is passed over in favour of the name. The longer type shows that a family
    // also covers the types below it.
    QTest::newRow("finding: empty title, then name")
        << QStringLiteral("agent.finding.security") << json(R"({"title":"","name":"Leaked key","text":"see"})")
        << QList<Block>{header("exclamationmark.triangle", QStringLiteral("Leaked key")), text(QStringLiteral("see"))};
    // A title that is not a string is ignored and the family's own word takes its place. The
    // capitals in the type do not matter, unlike those in a part's kind.
    QTest::newRow("finding: title a number")
        << QStringLiteral("Agent.Finding") << json(R"({"title":3,"text":"see"})")
        << QList<Block>{header("exclamationmark.triangle", QStringLiteral("Finding")), text(QStringLiteral("see"))};
    // The header appears even when the content has no fields to read; the value itself follows as
    // a data block. The plural type belongs to the task family too.
    QTest::newRow("task: not an object") << QStringLiteral("AGENT.TASKS") << JSONValue::fromNumber(7)
                                         << QList<Block>{header("checklist", QStringLiteral("Task")),
                                                         {Kind::data, QStringLiteral("curlybraces"),
                                                          QStringLiteral("结构化数据"),
                                                          JSONValue::fromNumber(7).pretty()}};
    // With no title or name, an artifact takes its header from the file name.
    QTest::newRow("artifact: only a file name")
        << QStringLiteral("artifact.created") << json(R"({"filename":"out.csv","text":"done"})")
        << QList<Block>{header("doc", QStringLiteral("out.csv")), text(QStringLiteral("done"))};
    // A discussion has a fixed header, so a title in the content is left out.
    QTest::newRow("discussion: header and its text")
        << QStringLiteral("agent.discussion") << json(R"({"text":"let us talk","title":"ignored"})")
        << QList<Block>{header("bubble.left.and.bubble.right", QStringLiteral("讨论")),
                        text(QStringLiteral("let us talk"))};
    // Without anything after a dot the type matches no family, so there is no header and the name
    // is not shown.
    QTest::newRow("bare word artifact has no family")
        << QStringLiteral("artifact") << json(R"({"name":"x","text":"t"})") << QList<Block>{text(QStringLiteral("t"))};
}

// The direction is fixed to "in" because these rows vary only the type and the content.
void BubbleTest::blocks()
{
    QFETCH(QString, type);
    QFETCH(JSONValue, content);
    QFETCH(QList<Block>, expected);
    QCOMPARE(NativeMessageBubble::blocks(message(QStringLiteral("in"), type, content)), expected);
}

// A short text must give a bubble that hugs its own side of the row and leaves the other side
// free.
void BubbleTest::sidesAndColours()
{
    for (const QString &direction : {QStringLiteral("out"), QStringLiteral("in")}) {
        NativeMessageBubble row(textMessage(direction));
        // The row's height depends on its width, so it is asked for the same 500 pixels that it
        // gets.
        row.resize(500, row.heightForWidth(500));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QWidget *bubble = row.findChild<QWidget *>(QStringLiteral("bubble"));
        QVERIFY(bubble);
        // 56 pixels stay free on the far side, so the bubble must be narrower than 444.
        QVERIFY2(bubble->width() < 500 - 56, qPrintable(direction));
        const bool out = direction == u"out";
        QCOMPARE(bubble->x() == 0, !out);
        // QRect::right() is the last pixel inside the rectangle. In a row 500 wide, a bubble that
        // touches the edge ends at 499.
        QCOMPARE(bubble->geometry().right() == row.width() - 1, out);

        // Sent on the accent colour with white text; received on a faint fill of the text colour.
        const QPalette &palette = row.palette();
        // Reads a point about 3 pixels inside the right edge at half height, beside the text,
        // where the fill itself shows.
        const QColor ground = pixel(row, bubble->geometry().center() + QPoint(bubble->width() / 2 - 3, 0));
        if (out) {
            QCOMPARE(ground, palette.color(QPalette::Highlight));
            QCOMPARE(bubble->findChild<SelectableText *>()->palette().color(QPalette::WindowText), QColor(Qt::white));
        } else {
            QVERIFY(ground != palette.color(QPalette::Window));
            // The fill has to differ from the window colour yet stay close to it: less than 40
            // steps apart on the lightness scale of 0 to 255.
            QVERIFY(qAbs(ground.lightness() - palette.color(QPalette::Window).lightness()) < 40);
            QCOMPARE(bubble->findChild<SelectableText *>()->palette().color(QPalette::WindowText),
                     palette.color(QPalette::WindowText));
        }
    }
}

// The status line carries its meaning twice, as visible texts and as an accessible name with a
// spoken prefix. The bubble's own accessible name ends with that same phrase.
void BubbleTest::statusLine()
{
    NativeMessageBubble sent(textMessage(QStringLiteral("out"), QStringLiteral("sent")));
    const QWidget *line = sent.findChild<QWidget *>(QStringLiteral("statusLine"));
    QVERIFY(line);
    QCOMPARE(line->accessibleName(), QStringLiteral("发送状态：已发送"));
    // A glyph badge is text, so the check mark comes first in the list, followed by the label.
    QCOMPARE(shownTexts(*line), (QStringList{QStringLiteral("\u2713"), QStringLiteral("已发送")}));
    QVERIFY(sent.accessibleName().endsWith(QStringLiteral("发送状态：已发送")));

    // A symbol stands alone in front of the words.
    NativeMessageBubble read(textMessage(QStringLiteral("out"), QStringLiteral("read")));
    QCOMPARE(shownTexts(*read.findChild<QWidget *>(QStringLiteral("statusLine"))), QStringList{QStringLiteral("已读")});

    // These messages are outgoing, so it is the status that decides: absent, empty or wrongly
    // capitalised, it creates no line.
    for (const std::optional<QString> &status : {std::optional<QString>(), std::optional<QString>(QStringLiteral("")),
                                                 std::optional<QString>(QStringLiteral("Read"))}) {
        NativeMessageBubble none(textMessage(QStringLiteral("out"), status));
        QVERIFY(!none.findChild<QWidget *>(QStringLiteral("statusLine")));
    }
}

// Text from a message must appear literally, so the name, the text part and the code all contain
// what could pass for markup. The type adds a task header, and the failed status closes the
// bubble.
void BubbleTest::showsPartsAsPlainTextInOrder()
{
    const Message mixed = message(QStringLiteral("out"), QStringLiteral("agent.task.run"),
                                  json(R"({"name":"<b>Deploy</b>","parts":[)"
                                       R"({"kind":"text","text":"<img src=x> & <a href='y'>go</a>"},)"
                                       R"({"kind":"code","code":"make <all>","path":"Makefile"},)"
                                       R"({"kind":"file","name":"log.txt","bytes":2048}]})"),
                                  QStringLiteral("failed"));
    NativeMessageBubble bubble(mixed);
    // The order is header, then the parts as they came, then the status. A code part gives its
    // caption before its code, and 2048 bytes read as 2.0 KB.
    QCOMPARE(shownTexts(bubble),
             (QStringList{QStringLiteral("<b>Deploy</b>"), QStringLiteral("<img src=x> & <a href='y'>go</a>"),
                          QStringLiteral("Makefile"), QStringLiteral("make <all>"), QStringLiteral("log.txt · 2.0 KB"),
                          QStringLiteral("发送失败")}));
    // The accessible name joins the same texts with line breaks, but the status gets its prefix
    // here, which the visible label lacks.
    QCOMPARE(bubble.accessibleName(),
             QStringLiteral("<b>Deploy</b>\n<img src=x> & <a href='y'>go</a>\nMakefile\nmake <all>\n"
                            "log.txt · 2.0 KB\n发送状态：发送失败"));
}

void BubbleTest::textWrapsAndIsCopied()
{
    // Sixty letters without a space offer no place to break between words, and this line sets the
    // natural width.
    const QString word = QString(60, u'x');
    SelectableText view(QStringLiteral("short line\n") + word, QFont());
    const int natural = view.sizeHint().width();
    // At its natural width the text needs exactly its two own lines, which makes this height the
    // measure for the checks below.
    const int twoLines = view.heightForWidth(natural);
    QVERIFY(twoLines > 0);
    // The long word breaks inside itself rather than running past the edge.
    QVERIFY(view.heightForWidth(natural / 3) >= twoLines * 2);
    // Extra width saves nothing, because the line break in the text always holds. At a third of
    // the width the 60 letters need at least three lines, and the short line makes four, twice the
    // height.
    QCOMPARE(view.heightForWidth(natural * 2), twoLines);

    view.setSelectable(true);
    view.resize(natural, twoLines);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::keySequence(&view, QKeySequence::SelectAll);
    // The whole text counts as selected, including the line break, and the copy below must keep it
    // too.
    QCOMPARE(view.selectedText(), view.text());
    QTest::keySequence(&view, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("short line\n") + word);

    // Dragging over the first line selects part of it.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(1, 3));
    // Built by hand so that the event reports the left button as held. A move has no button of its
    // own, hence NoButton before it.
    QMouseEvent move(QEvent::MouseMove, QPointF(natural / 2.0, 3), view.mapToGlobal(QPointF(natural / 2.0, 3)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(natural / 2, 3));
    QVERIFY(!view.selectedText().isEmpty());
    // The drag starts at the left edge, so the selection must be a beginning of the first line.
    // Half the natural width may lie past the end of that line; selecting all of it passes, but
    // taking the line break along does not.
    QVERIFY(QStringLiteral("short line").startsWith(view.selectedText()));
}

// Two contents are too long to print whole and must end cut. The third is just 188 bytes, 94
// brackets each way, so its depth is the difficulty and not its length.
void BubbleTest::deeplyNestedContentOpensCut_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("cut");
    QTest::newRow("41 KB, 500 deep") << DeepContent::nestedNumbers(500, 40) << true;
    QTest::newRow("401 KB, 500 deep") << DeepContent::nestedNumbers(500, 400) << true;
    QTest::newRow("fuzz case, 94 deep") << QByteArray(94, '[') + QByteArray(94, ']') << false;
}

void BubbleTest::deeplyNestedContentOpensCut()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, cut);
    // Started before decoding, so the limit covers reading the state, building the bubble, laying
    // it out and painting it. The grab() below forces the painting.
    QElapsedTimer elapsed;
    elapsed.start();
    // The content goes in through a complete state document, so the decoder has to cope with the
    // depth as well as the bubble.
    const std::optional<PanelState> state = PanelState::decode(DeepContent::stateDocument(content));
    QVERIFY(state && state->messages.size() == 1);
    NativeMessageBubble bubble(state->messages.first());
    bubble.resize(600, 400);
    bubble.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bubble));
    bubble.grab();
    QVERIFY2(elapsed.elapsed() < 10000, "opening the message must end within 10 s");

    // The data block's caption, then its text.
    const QStringList texts = shownTexts(bubble);
    QCOMPARE(texts.size(), 2);
    const QString shown = texts.last();
    // The one extra character is the ellipsis that marks a cut text.
    QVERIFY(shown.size() <= JSONValue::prettyMaximumLength + 1);
    QCOMPARE(shown.endsWith(Text::ellipsis), cut);
    // An uncut text must show that inner levels were folded into this mark. In a cut one the mark
    // may lie beyond the end, so it is not asked for.
    QVERIFY(shown.contains(QStringLiteral("[\u2026]")) || cut);
}

void BubbleTest::longTextIsShownWhole()
{
    // Text and code are the message itself: they have no bound.
    const QString text(3 * JSONValue::prettyMaximumLength, u'w');
    const QString code(2 * JSONValue::prettyMaximumLength, u'c');
    // The JSON is put together by hand, which works because plain letters need no escaping.
    const QByteArray content = R"({"parts":[{"kind":"text","text":")" + text.toUtf8() +
                               R"("},{"kind":"code","code":")" + code.toUtf8() + R"("}]})";
    NativeMessageBubble bubble(message(QStringLiteral("in"), QStringLiteral("chat"), json(content.constData())));
    QCOMPARE(shownTexts(bubble), (QStringList{text, code}));
}

// Eight rows: each direction with Latin text, CJK text, code and a long family title.
void BubbleTest::longTextsShowWhole_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("type");
    QTest::addColumn<JSONValue>("content");
    // Twelve times 45 characters make 540, far more than one line holds at the narrow width.
    const QString latin = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(12);
    // 232 characters without a single space, so lines have to break between characters.
    const QString cjk = QStringLiteral("构建已经完成，所有测试都通过了，请在合并之前再看一眼日志。").repeated(8);
    const QString code =
        QStringLiteral("const auto result = std::accumulate(values.begin(), values.end(), 0); // sum ").repeated(4);
    const auto text = [](const QString &value) {
        return JSONValue::fromObject({{QStringLiteral("text"), JSONValue::fromString(value)}});
    };
    // The language gives the code a caption, so this bubble holds two texts and both are measured.
    const auto codePart = [](const QString &value) {
        return JSONValue::fromObject(
            {{QStringLiteral("parts"), JSONValue::fromArray({JSONValue::fromObject(
                                           {{QStringLiteral("kind"), JSONValue::fromString(QStringLiteral("code"))},
                                            {QStringLiteral("lang"), JSONValue::fromString(QStringLiteral("cpp"))},
                                            {QStringLiteral("code"), JSONValue::fromString(value)}})})}});
    };
    for (const QString &direction : {QStringLiteral("in"), QStringLiteral("out")}) {
        QTest::addRow("%s, Latin", qPrintable(direction)) << direction << QStringLiteral("chat") << text(latin);
        QTest::addRow("%s, CJK", qPrintable(direction)) << direction << QStringLiteral("chat") << text(cjk);
        QTest::addRow("%s, code", qPrintable(direction)) << direction << QStringLiteral("chat") << codePart(code);
        // Here the header is long too, so it must wrap and get its height just like the text below
        // it.
        QTest::addRow("%s, family title", qPrintable(direction))
            << direction << QStringLiteral("agent.finding")
            << JSONValue::fromObject({{QStringLiteral("title"), JSONValue::fromString(latin)},
                                      {QStringLiteral("text"), JSONValue::fromString(cjk)}});
    }
}

// In a window, at a narrow and a wide width: every text gets the height its lines need at the width it
// got, inside its bubble, and the far side keeps its room.
void BubbleTest::longTextsShowWhole()
{
    QFETCH(QString, direction);
    QFETCH(QString, type);
    QFETCH(JSONValue, content);
    // A fresh window for each width, so no layout from the first size carries over to the second.
    for (const int width : {360, 980}) {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // Without margins the row is as wide as the window, which the far-side checks count on.
        column->setContentsMargins(0, 0, 0, 0);
        auto *row = new NativeMessageBubble(message(direction, type, content));
        column->addWidget(row);
        // Takes up the spare height of the 1400 pixels. If the row were stretched instead, its
        // texts could be tall enough without having asked for it.
        column->addStretch(1);
        window.resize(width, 1400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Layout requests may still be queued after exposure; they have to be handled before
        // anything is measured.
        QCoreApplication::sendPostedEvents();

        const QWidget *bubble = row->findChild<QWidget *>(QStringLiteral("bubble"));
        const QRect inRow = bubble->geometry();
        // The room kept free on the far side, the same 56 pixels as in sidesAndColours(). At a
        // width of 360 a received bubble may reach pixel 303 at most, which leaves 304 to 359
        // free.
        constexpr int farSide = 56;
        if (direction == u"out")
            QVERIFY2(inRow.left() >= farSide, qPrintable(QString::number(inRow.left())));
        else
            QVERIFY2(inRow.right() < row->width() - farSide, qPrintable(QString::number(inRow.right())));
        const QList<SelectableText *> texts = bubble->findChildren<SelectableText *>();
        QVERIFY(!texts.isEmpty());
        bool wrapped = false;
        for (const SelectableText *text : texts) {
            const QString what = QStringLiteral("%1… at %2: %3 × %4, needs %5 high")
                                     .arg(text->text().left(20))
                                     .arg(width)
                                     .arg(text->width())
                                     .arg(text->height())
                                     .arg(text->heightForWidth(text->width()));
            // The height needed is worked out for the width the text really got. A smaller height
            // would cut off its last lines.
            QVERIFY2(text->height() >= text->heightForWidth(text->width()), qPrintable(what));
            // A text may sit in a layout or widget inside the bubble, so its position is mapped to
            // the bubble before the rectangles are compared.
            const QRect inBubble(text->mapTo(bubble, QPoint(0, 0)), text->size());
            QVERIFY2(QRect(QPoint(0, 0), bubble->size()).contains(inBubble), qPrintable(what));
            // The size hint is the height without forced wrapping, so a taller view has broken its
            // lines. One such text in the bubble is enough.
            wrapped = wrapped || text->height() > text->sizeHint().height();
        }
        // The narrow window is too narrow for any of these texts on one line.
        if (width == 360)
            QVERIFY(wrapped);
    }
}

// Creates a full QApplication, which the widgets and the clipboard need.
QTEST_MAIN(BubbleTest)
#include "tst_bubble.moc"
