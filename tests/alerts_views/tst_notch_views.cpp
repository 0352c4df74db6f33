/*
 * Builds the notch overlay's views around a hand-filled model and checks what they show, how large
 * they are, what they repaint and what they report. A test sets values on the model, lets the
 * pending layout pass run on a virtual clock, and then reads the widgets or the actions, hovers
 * and sizes recorded by the model's callbacks. Fades, slides and pulses run in real time, so tests
 * of them wait. Painting is checked on images drawn off screen and through an event filter that
 * records paint regions.
 */
#include "alerts/AvatarAttention.h"
#include "alerts/DSActionButton.h"
#include "alerts/LiveDot.h"
#include "alerts/NotchCardHeader.h"
#include "alerts/NotchCompactCapsule.h"
#include "alerts/NotchExpandedCard.h"
#include "alerts/NotchFeedbackLabel.h"
#include "alerts/NotchOverlayView.h"
#include "alerts/NotchPaint.h"
#include "alerts/NotchReplyRow.h"
#include "alerts/NotchTextBlock.h"
#include "alerts/NotchTitleBar.h"
#include "alerts/NotchViewModel.h"
#include "app/DesignSystem.h"
#include "common/Scheduler.h"
#include "support/EventCount.h"
#include "support/ScopedReducedMotion.h"
#include "support/TestSupport.h"
#include "support/VirtualScheduler.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The message most tests show. Its time lies 180 seconds back, which the header test expects as
// "3分钟前". The optional code has two lines and brings the code block and the fifth button.
NotchItem sampleItem(bool withCode)
{
    NotchItem item;
    item.sender = QStringLiteral("bob");
    item.title = QStringLiteral("@bob");
    item.body = QStringLiteral("构建完成：全部 128 个测试通过，耗时 3 分 12 秒。要我把变更推到 main 吗？");
    if (withCode)
        item.codeText = QStringLiteral("git push origin main\n# 3 commits ahead");
    item.msgId = QStringLiteral("m-1");
    item.at = QDateTime::currentDateTime().addSecs(-180);
    return item;
}

// A model, its root view and a record of everything the view reports.
struct Fixture {
    // Declared first, so the virtual clock is in place before the model and the view are built and
    // goes away after them. The view likewise comes after the model it points to.
    ScopedVirtualTime time;
    NotchViewModel model;
    NotchOverlayView view{&model};
    QList<NotchAction> actions;
    QList<bool> hovers;
    QList<QSizeF> sizes;

    Fixture()
    {
        // The callbacks hold this, so a Fixture has to stay where it was built.
        model.onAction = [this](const NotchAction &action) { actions << action; };
        model.onHoverChange = [this](bool inside) { hovers << inside; };
        model.onContentSize = [this](const QSizeF &size) { sizes << size; };
        // As in its panel: a shown window gets its size at once.
        view.show();
    }

    // The item and the count are set before the state, so the state change already finds something
    // to show.
    void show(NotchState state, bool withCode = false)
    {
        model.setItem(sampleItem(withCode));
        model.setUnread(3);
        model.setState(state);
        layout();
    }

    // Lets the pending layout pass run, and sizes the view as the panel would.
    void layout()
    {
        // Runs what is due at the current virtual time, which makes the view report its size.
        // Without any report so far the view keeps the size it has.
        time->runDue();
        if (!sizes.isEmpty())
            view.resize(sizes.last().toSize());
    }

    // In device pixels, as the panel shows it at the screen's scale.
    QImage render(const QColor &backdrop = Qt::transparent)
    {
        // The image has the view's size times its pixel ratio and is told that ratio, so at scale
        // 2 a view 456 wide gives 912 pixels while drawing goes on in logical units.
        QImage image(view.size() * view.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(view.devicePixelRatio());
        image.fill(backdrop);
        // DrawChildren without DrawWindowBackground leaves out the window's own background. Pixels
        // the views do not paint keep the backdrop, which isBlank() relies on.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

// Hands the event straight to the widget, so hovering does not depend on where the real pointer
// is.
void sendEnter(QWidget *widget)
{
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, widget->mapToGlobal(inside), widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// Looks at alpha alone: one pixel that is not fully transparent is enough to make the image count
// as drawn.
bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

// A desktop-like backdrop with the top edge of a screen, and a camera notch when `notch` is set.
QImage screenshot(Fixture &fixture, bool notch)
{
    const QSize size = fixture.view.size();
    QImage shot(size * fixture.view.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(fixture.view.devicePixelRatio());
    QPainter painter(&shot);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x6d, 0x8c, 0xb5));
    sky.setColorAt(1, QColor(0xc9, 0xd6, 0xe6));
    // A QImage made from a size starts with undefined pixels; the gradient covers all of them.
    painter.fillRect(QRect(QPoint(), size), sky);
    if (notch) {
        // Centred at the top edge: in a view 600 wide, a notch 196 wide starts at 202.
        const double width = fixture.model.notchWidth();
        painter.fillRect(QRectF((size.width() - width) / 2, 0, width, fixture.model.notchHeight()), Qt::black);
    }
    painter.end();
    QImage content = fixture.render();
    painter.begin(&shot);
    painter.drawImage(0, 0, content);
    painter.end();
    return shot;
}

// The rectangles that paint events ask widgets to repaint, in the coordinates of `root`.
struct PaintRecorder final : QObject {
    explicit PaintRecorder(QWidget *root)
        : m_root(root)
    {
    }
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    // The same paints in three forms: painted is their union, rects has the single rectangles, and
    // events keeps one region for each paint event.
    QRegion painted;
    QList<QRect> rects;
    QList<QRegion> events;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto *widget = static_cast<QWidget *>(watched);
            events << static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(m_root, QPoint()));
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region()) {
                const QRect placed = rect.translated(widget->mapTo(m_root, QPoint()));
                painted += placed;
                rects << placed;
            }
        }
        // False lets the event go on to the widget, which still paints as usual.
        return false;
    }

private:
    QWidget *m_root;
};

// Under `name`, or for a scale other than 1 under `name` with "@<scale>x" before its extension.
void save(const QImage &image, const QString &name)
{
    const double scale = image.devicePixelRatio();
    const QString file = scale == 1 ? name : name.chopped(4) + QStringLiteral("@%1x.png").arg(scale);
    // QVERIFY returns from this helper alone: the test is marked as failed, but its remaining
    // lines still run.
    QVERIFY(image.save(TestSupport::artifactsDir() + u'/' + file));
}

} // namespace

// Each test builds its own widgets, so the tests do not pass view state on to each other. A slot
// ending in _data fills a table for the slot of the same name, which then runs once for each row.
class NotchViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cardButtons_data();
    void cardButtons();
    void buttonsSendTheirActions();
    void headerAndTitleBar();
    void notchSpacer();
    void longTextsAreCut();
    void returnSendsTheCurrentText();
    void escapeOnlyWithTheRowOpen();
    void replyRowTakesFocus();
    void replyFieldCaretAndSelectionAreGreen();
    void closeDot();
    void feedbackFades();
    void actionRowFitsTheCard_data();
    void actionRowFitsTheCard();
    void hoverAndClickReports();
    void hiddenDrawsNothing_data();
    void hiddenDrawsNothing();
    void sizeReports();
    void queueGrowthIsLaidOutOncePerPass();
    void transitionsSlideAndCrossFade();
    void compactLayouts();
    void liveDotHonoursReducedMotion();
    void animationsRepaintOnlyWhatMoves();
    void framesFollowWhatThePiecesCover();
    void avatarPaintsWithinItsReach_data();
    void avatarPaintsWithinItsReach();
    void pulsingInitialIsSharp_data();
    void pulsingInitialIsSharp();
    void aNewWaitingCountRepaintsItsBadge_data();
    void aNewWaitingCountRepaintsItsBadge();
    void shadowInPiecesIsTheWholeShadow_data();
    void shadowInPiecesIsTheWholeShadow();
    void aNewSizeAloneAsksForALayout_data();
    void aNewSizeAloneAsksForALayout();
    void glowReusesItsShadows();
    void buttonHoverStyles();
    void screenshots();
};

void NotchViewsTest::initTestCase()
{
    // The expected texts below are Chinese, so the default locale is fixed for the whole run and
    // not left to the machine.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void NotchViewsTest::cardButtons_data()
{
    // Titles and symbols are listed in the order the buttons stand in the row, and both lists have
    // the same length.
    QTest::addColumn<bool>("withCode");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("symbols");
    QTest::newRow("without code") << false
                                  << QStringList{QStringLiteral("复制"), QStringLiteral("回复"), QStringLiteral("终端"),
                                                 QStringLiteral("在 App 打开")}
                                  << QStringList{QStringLiteral("doc.on.doc"),
                                                 QStringLiteral("arrowshape.turn.up.left"), QStringLiteral("terminal"),
                                                 QStringLiteral("macwindow")};
    QTest::newRow("with code") << true
                               << QStringList{QStringLiteral("复制"), QStringLiteral("复制代码"),
                                              QStringLiteral("回复"), QStringLiteral("终端"),
                                              QStringLiteral("在 App 打开")}
                               << QStringList{QStringLiteral("doc.on.doc"), QStringLiteral("curlybraces"),
                                              QStringLiteral("arrowshape.turn.up.left"), QStringLiteral("terminal"),
                                              QStringLiteral("macwindow")};
}

// The row follows the message: the button that copies code exists only when the message has code,
// and the reply button is the one primary button.
void NotchViewsTest::cardButtons()
{
    QFETCH(bool, withCode);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, symbols);
    Fixture f;
    f.show(NotchState::expanded, withCode);
    QStringList shownTitles, shownSymbols;
    for (DSActionButton *button : f.view.card()->actionButtons()) {
        shownTitles << button->title();
        shownSymbols << button->system();
        QCOMPARE(button->isPrimary(), button->title() == u"回复");
    }
    QCOMPARE(shownTitles, titles);
    QCOMPARE(shownSymbols, symbols);
    QCOMPARE(f.view.card()->codeBlock()->isHidden(), !withCode);
    // The model's next message changes the row.
    f.model.setItem(sampleItem(!withCode));
    // No layout pass runs in between, so the buttons must be replaced as soon as the item is set:
    // from four to five, or from five to four.
    QCOMPARE(f.view.card()->actionButtons().size(), withCode ? 4 : 5);
}

void NotchViewsTest::buttonsSendTheirActions()
{
    Fixture f;
    f.show(NotchState::expanded, true);
    QStringList names;
    // The callback merely records the action and does not change the model, so the row stays the
    // same while its buttons are clicked in turn.
    for (DSActionButton *button : f.view.card()->actionButtons()) {
        names << button->accessibleName();
        button->click();
    }
    QCOMPARE(names,
             (QStringList{QStringLiteral("复制消息内容"), QStringLiteral("只复制代码部分"), QStringLiteral("回复 @bob"),
                          QStringLiteral("把内容填到终端提示符，不会执行"), QStringLiteral("在 App 中打开这条对话")}));
    using K = NotchAction::Kind;
    // One action for each click, in the order of the buttons. Each kind converts to an action
    // without text.
    QCOMPARE(f.actions, (QList<NotchAction>{K::copyBody, K::copyCode, K::beginReply, K::fill, K::openApp}));

    // Without a callback the controls do nothing (and do not crash).
    f.model.onAction = nullptr;
    f.view.card()->actionButtons().first()->click();
}

// One title feeds the title bar, the header, the reply field's placeholder and the reply button's
// accessible name. All of them must follow a new item without a layout pass.
void NotchViewsTest::headerAndTitleBar()
{
    Fixture f;
    f.show(NotchState::expanded);
    NotchExpandedCard *card = f.view.card();
    QCOMPARE(card->titleBar()->text(), QStringLiteral("@bob · quillmote"));
    QCOMPARE(card->header()->title(), QStringLiteral("@bob"));
    QCOMPARE(card->header()->ageText(), QStringLiteral("3分钟前"));
    QCOMPARE(card->replyRow()->field()->placeholderText(), QStringLiteral("回复 @bob…（esc 取消）"));

    // A title without "@" is used as it is: no "@" and no sender name is added.
    NotchItem plain = sampleItem(false);
    plain.title = QStringLiteral("构建机器人");
    f.model.setItem(plain);
    QCOMPARE(card->titleBar()->text(), QStringLiteral("构建机器人 · quillmote"));
    QCOMPARE(card->header()->title(), QStringLiteral("构建机器人"));
    QCOMPARE(card->replyRow()->field()->placeholderText(), QStringLiteral("回复 构建机器人…（esc 取消）"));
    // Index 1 is the reply button, as this item has no code and so no button for it.
    QCOMPARE(card->actionButtons().at(1)->accessibleName(), QStringLiteral("回复 构建机器人"));
}

// With a notch 32 high the title bar starts 26 lower and the card is 26 taller. Taking the notch
// away gives the height back at once, while the width stays 400.
void NotchViewsTest::notchSpacer()
{
    Fixture f;
    f.model.setHasNotch(true);
    f.model.setNotchHeight(32);
    f.show(NotchState::expanded);
    QCOMPARE(f.view.card()->titleBarTop(), 26);
    const int withNotch = f.view.card()->sizeHint().height();
    f.model.setHasNotch(false);
    QCOMPARE(f.view.card()->titleBarTop(), 0);
    QCOMPARE(f.view.card()->sizeHint().height(), withNotch - 26);
    QCOMPARE(f.view.card()->sizeHint().width(), 400);
}

void NotchViewsTest::longTextsAreCut()
{
    Fixture f;
    NotchItem item = sampleItem(true);
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("第 %1 行").arg(i);
    // Twenty lines of message and ten lines of code, both more than the card shows.
    item.body = lines.join(u'\n');
    item.codeText = lines.mid(0, 10).join(u'\n');
    f.model.setItem(item);
    f.model.setState(NotchState::expanded);
    f.layout();
    // 372 is the card's width of 400 less a margin of 14 on both sides; the code has 16 less than
    // that.
    const QStringList message = f.view.card()->message()->visibleLines(372);
    QCOMPARE(message.size(), 8);
    QCOMPARE(message.first(), QStringLiteral("第 1 行"));
    // The cut is marked on the last line that is kept, so the mark takes no line of its own.
    QCOMPARE(message.last(), QStringLiteral("第 8 行…"));
    const QStringList code = f.view.card()->code()->visibleLines(356);
    QCOMPARE(code.size(), 4);
    QCOMPARE(code.last(), QStringLiteral("第 4 行…"));
    QVERIFY(f.view.card()->message()->isSelectable());
    QVERIFY(!f.view.card()->code()->isSelectable());

    // A long line wraps; the card stays 400 wide.
    item.body = QString(300, QChar(0x4E2D));
    f.model.setItem(item);
    QCOMPARE(f.view.card()->message()->visibleLines(372).size(), 8);
    QCOMPARE(f.view.card()->sizeHint().width(), 400);

    // Short texts are left alone.
    item.body = QStringLiteral("ok");
    f.model.setItem(item);
    QCOMPARE(f.view.card()->message()->visibleLines(372), QStringList{QStringLiteral("ok")});
}

void NotchViewsTest::returnSendsTheCurrentText()
{
    Fixture f;
    f.show(NotchState::expanded);
    f.model.setReplyVisible(true);
    QLineEdit *field = f.view.card()->replyRow()->field();
    // An empty reply is reported too. The view does not judge the text; that is left to whoever
    // receives the action.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(f.actions, QList<NotchAction>{NotchAction::submitReply(QString())});

    // The spaces around "ok" reach the model and the action untouched, and the key and the send
    // button send the same text.
    QTest::keyClicks(field, QStringLiteral(" ok "));
    QCOMPARE(f.model.replyText(), QStringLiteral(" ok "));
    QTest::keyClick(field, Qt::Key_Return);
    f.view.card()->replyRow()->sendButton()->click();
    QCOMPARE(f.actions.mid(1), (QList<NotchAction>{NotchAction::submitReply(QStringLiteral(" ok ")),
                                                   NotchAction::submitReply(QStringLiteral(" ok "))}));

    // The controller clearing the text clears the field.
    f.model.setReplyText(QString());
    QCOMPARE(field->text(), QString());
}

// With the reply row closed the key reports nothing. With the row open it reports that the reply
// is cancelled, not that the card is dismissed.
void NotchViewsTest::escapeOnlyWithTheRowOpen()
{
    Fixture f;
    f.show(NotchState::expanded);
    QTest::keyClick(f.view.card(), Qt::Key_Escape);
    QVERIFY(f.actions.isEmpty());
    f.model.setReplyVisible(true);
    QTest::keyClick(f.view.card()->replyRow()->field(), Qt::Key_Escape);
    QCOMPARE(f.actions, QList<NotchAction>{NotchAction::Kind::cancelReply});
}

void NotchViewsTest::replyRowTakesFocus()
{
    Fixture f;
    f.show(NotchState::expanded);
    f.view.show();
    f.view.activateWindow();
    // A widget gets keyboard focus only in an active window, so the test waits for that before it
    // opens the reply row.
    QVERIFY(QTest::qWaitForWindowActive(&f.view));
    QLineEdit *field = f.view.card()->replyRow()->field();
    f.model.setReplyVisible(true);
    QTRY_VERIFY(field->hasFocus());
    // The second round shows that the focus is taken each time the row opens, not just the first
    // time.
    field->clearFocus();
    f.model.setReplyVisible(false);
    f.model.setReplyVisible(true);
    QTRY_VERIFY(field->hasFocus());
}

// Counts pixels of one exact colour in the field, first with the caret alone, then with selected
// text, then with the caret between letters.
void NotchViewsTest::replyFieldCaretAndSelectionAreGreen()
{
    NotchReplyRow row;
    row.resize(300, 40);
    row.show();
    row.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&row));
    QLineEdit *field = row.field();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    const auto green = [field] {
        const QImage image = field->grab().toImage();
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            // An exact match: pixels blended at an edge are not counted, so the same caret gives
            // the same number wherever it stands.
            for (int x = 0; x < image.width(); ++x)
                pixels += image.pixelColor(x, y) == DS::green() ? 1 : 0;
        }
        return pixels;
    };
    // An empty field shows only the caret, which is on right after the field took the focus.
    const int caret = green();
    // A thin bar has at least 8 such pixels but fewer than 60. None would mean another colour or a
    // hidden caret; many more would mean a filled area.
    QVERIFY2(caret >= 8 && caret < 60, qPrintable(QString::number(caret)));
    field->setText(QStringLiteral("hello"));
    field->selectAll();
    // The selection fills the area behind the word, so the count goes far beyond that of a caret.
    QVERIFY2(green() > 200, qPrintable(QString::number(green())));
    QVERIFY(row.grab().save(QStringLiteral(QUILLMOTE_ARTIFACTS_DIR "/notch-reply-field-selection.png")));
    // Moving the caret shows it at once where it now stands.
    field->deselect();
    field->setCursorPosition(2);
    // Equal to the first count, which shows two things: nothing of the selection is left, and the
    // caret is in the visible part of its blink.
    QCOMPARE(green(), caret);
    QVERIFY(row.grab().save(QStringLiteral(QUILLMOTE_ARTIFACTS_DIR "/notch-reply-field-caret.png")));
}

void NotchViewsTest::closeDot()
{
    Fixture f;
    f.show(NotchState::expanded);
    NotchCloseDot *dot = f.view.card()->titleBar()->closeDot();
    QCOMPARE(dot->toolTip(), QStringLiteral("关闭"));
    QCOMPARE(dot->accessibleName(), QStringLiteral("关闭通知"));
    QVERIFY(!dot->closeHovering());
    // Enter and leave are sent by hand and must switch the hover state at once, without a timer.
    sendEnter(dot);
    QVERIFY(dot->closeHovering());
    sendLeave(dot);
    QVERIFY(!dot->closeHovering());
    dot->click();
    QCOMPARE(f.actions, QList<NotchAction>{NotchAction::Kind::dismiss});
}

void NotchViewsTest::feedbackFades()
{
    Fixture f;
    f.show(NotchState::expanded);
    NotchFeedbackLabel *label = f.view.card()->feedback();
    QVERIFY(label->isHidden());
    // Set outside animate(), the text is there at once with full opacity.
    f.model.setFeedback(QStringLiteral("已复制"));
    QVERIFY(!label->isHidden());
    QCOMPARE(label->text(), QStringLiteral("已复制"));
    QCOMPARE(label->accessibleName(), QStringLiteral("已复制"));
    QCOMPARE(label->opacity(), 1.0);
    // Inside animate() the same kind of change starts a fade, so the label outlives the model's
    // value until the fade ends. It runs in real time; the virtual clock is not moved here.
    f.model.animate(NotchAnimation::feedbackOut(), [&] { f.model.setFeedback(std::nullopt); });
    QVERIFY(!label->isHidden()); // still fading out
    QTRY_VERIFY_WITH_TIMEOUT(label->isHidden(), 3000);
}

void NotchViewsTest::actionRowFitsTheCard_data()
{
    QTest::addColumn<bool>("withCode");
    QTest::addColumn<QString>("earlier");  // the feedback shown before; empty: none
    QTest::addColumn<QString>("feedback"); // empty: none shown
    // Every feedback text the capsule shows, with and without the fifth button, shown first or in place
    // of an earlier one.
    const QStringList feedbacks{QString(),
                                QStringLiteral("已复制"),
                                QStringLiteral("代码已复制"),
                                QStringLiteral("已回复 ✓"),
                                QStringLiteral("终端未连接"),
                                QStringLiteral("已发送到终端 ⤵"),
                                QStringLiteral("终端未连接，未发送")};
    // Two rows of buttons, two earlier states and seven feedbacks make 28 cases. Some put the same
    // text in place of itself, others remove a text that was shown.
    for (const bool withCode : {false, true}) {
        for (const QString &earlier : {QString(), QStringLiteral("已复制")}) {
            for (const QString &feedback : feedbacks) {
                const QString name = (withCode ? QStringLiteral("code") : QStringLiteral("no code")) +
                                     (earlier.isEmpty() ? QString() : QStringLiteral(", after ") + earlier) +
                                     QStringLiteral(", ") +
                                     (feedback.isEmpty() ? QStringLiteral("no feedback") : feedback);
                QTest::newRow(qPrintable(name)) << withCode << earlier << feedback;
            }
        }
    }
}

void NotchViewsTest::actionRowFitsTheCard()
{
    QFETCH(bool, withCode);
    QFETCH(QString, earlier);
    QFETCH(QString, feedback);
    Fixture f;
    f.show(NotchState::expanded, withCode);
    // The earlier text gets a layout pass of its own, so the next one really replaces a label that
    // already has a place and a width.
    if (!earlier.isEmpty()) {
        f.model.setFeedback(earlier);
        f.layout();
    }
    // An empty string in the table means no feedback at all, so it becomes nullopt and not an
    // empty text.
    f.model.setFeedback(feedback.isEmpty() ? std::nullopt : std::optional(feedback));
    f.layout();
    NotchExpandedCard *card = f.view.card();
    QCOMPARE(card->width(), NotchExpandedCard::cardWidth);

    // A button or the feedback label, reduced to what the checks need, so that both kinds go
    // through the same loops.
    struct Placed {
        QWidget *widget;
        QString text;  // what it says
        QString shown; // what it draws at its width
        QRect place;
    };
    QList<Placed> row;
    for (DSActionButton *button : card->actionButtons())
        row.append({button, button->title(), button->shownTitle(), {}});
    if (!feedback.isEmpty())
        row.append({card->feedback(), card->feedback()->text(), card->feedback()->shownText(), {}});
    // Mapped to the card, because the widgets may sit in different parents and their own positions
    // would not compare.
    for (Placed &placed : row)
        placed.place = QRect(placed.widget->mapTo(card, QPoint()), placed.widget->size());

    // Left to right, apart, and inside the card's content margins.
    const int contentLeft = 14, contentRight = NotchExpandedCard::cardWidth - 14 - 1;
    // One column left of the content, so the first widget may start exactly at the margin.
    int previousRight = contentLeft - 1;
    for (const Placed &placed : row) {
        QVERIFY2(placed.place.left() > previousRight,
                 qPrintable(
                     QStringLiteral("%1 overlaps its left neighbour at %2").arg(placed.text).arg(placed.place.left())));
        QVERIFY2(placed.place.right() <= contentRight,
                 qPrintable(QStringLiteral("%1 ends at %2").arg(placed.text).arg(placed.place.right())));
        // Narrower than its smallest form, a widget draws over its neighbours or loses its start.
        QVERIFY2(placed.place.width() >= placed.widget->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("%1 has %2 of %3")
                                .arg(placed.text)
                                .arg(placed.place.width())
                                .arg(placed.widget->minimumSizeHint().width())));
        previousRight = placed.place.right();
    }

    // A text is whole, or keeps its start and ends with "…"; the cut ones share the room alike, and
    // only after the flexible space is used up.
    QList<const Placed *> whole, cut;
    for (const Placed &placed : row) {
        if (placed.shown == placed.text) {
            whole << &placed;
            continue;
        }
        // At least one character has to stay before the mark, and what stays must be the start of
        // the full text: "终端未…" passes for "终端未连接", while "…" alone does not.
        QVERIFY2(placed.shown.endsWith(u'…') && placed.shown.size() >= 2 &&
                     placed.text.startsWith(placed.shown.chopped(1)),
                 qPrintable(placed.text + QStringLiteral(" drawn as ") + placed.shown));
        cut << &placed;
    }
    if (!cut.isEmpty()) {
        // The row must reach the right margin if anything is cut. Up to one pixel for each widget
        // may be lost to rounding: with six widgets, ending at 379 is enough where the content
        // ends at 385.
        QVERIFY2(row.last().place.right() >= contentRight - row.size(), qPrintable(row.last().text));
        for (const Placed *shortened : cut) {
            // Cut texts have equal widths, and a text shown whole is no wider than those. So none
            // is shortened while a longer one keeps all its room.
            QCOMPARE(shortened->place.width(), cut.first()->place.width());
            for (const Placed *kept : whole)
                QVERIFY2(kept->place.width() <= shortened->place.width(), qPrintable(kept->text));
        }
    }
}

void NotchViewsTest::hoverAndClickReports()
{
    Fixture f;
    f.show(NotchState::compact);
    sendEnter(&f.view);
    sendLeave(&f.view);
    QCOMPARE(f.hovers, (QList<bool>{true, false}));
    QTest::mouseClick(f.view.capsule(), Qt::LeftButton);
    QCOMPARE(f.actions, QList<NotchAction>{NotchAction::Kind::expand});

    // Once hidden, the view still receives the events but must not report them: the list stays at
    // the two entries from before.
    f.model.setState(NotchState::hidden);
    sendEnter(&f.view);
    sendLeave(&f.view);
    QCOMPARE(f.hovers.size(), 2);
}

void NotchViewsTest::hiddenDrawsNothing_data()
{
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<NotchState>("state");
    // Either reason is enough on its own to show nothing: a hidden state although there is an
    // item, or no item although the state is a visible one.
    QTest::newRow("hidden with item") << true << NotchState::hidden;
    QTest::newRow("compact without item") << false << NotchState::compact;
    QTest::newRow("expanded without item") << false << NotchState::expanded;
}

void NotchViewsTest::hiddenDrawsNothing()
{
    QFETCH(bool, withItem);
    QFETCH(NotchState, state);
    Fixture f;
    // First on screen, then gone, so a stale view would show.
    f.show(NotchState::expanded);
    // A fixed size gives the first picture room, and the check after it proves that something was
    // drawn before it is taken away.
    f.view.resize(500, 400);
    QVERIFY(!isBlank(f.render()));
    if (!withItem)
        f.model.setItem(std::nullopt);
    f.model.setState(state);
    f.layout();
    QVERIFY(isBlank(f.render()));
    sendEnter(&f.view);
    QVERIFY(f.hovers.isEmpty());
}

// Follows the list of reported sizes through a series of changes. A report is due when the
// measured size changes or when the view is shown again, and several changes in one pass give one
// report.
void NotchViewsTest::sizeReports()
{
    Fixture f;
    f.model.setItem(sampleItem(false));
    f.model.setUnread(3);
    f.time->runDue();
    QVERIFY(f.sizes.isEmpty()); // nothing shown, nothing measured

    f.model.setState(NotchState::compact);
    f.time->runDue();
    QCOMPARE(f.sizes.size(), 1);
    const QSizeF capsule = f.view.capsule()->sizeHint();
    // The view is larger than what it shows, by 56 in width and 28 in height. The same 56 make the
    // card's 400 into the 456 checked below.
    QCOMPARE(f.sizes.last(), QSizeF(capsule.width() + 56, capsule.height() + 28));

    // Two changes before one pass: the count goes from 1 to 2, not to 3.
    f.model.setQueued(2); // the queued badge widens the capsule
    f.model.setQueued(3);
    f.time->runDue();
    QCOMPARE(f.sizes.size(), 2);
    QVERIFY(f.sizes.last().width() > f.sizes.first().width());

    f.model.setUnread(4); // same width (monospace digits): no report
    f.time->runDue();
    QCOMPARE(f.sizes.size(), 2);

    f.model.setState(NotchState::expanded);
    f.time->runDue();
    QCOMPARE(f.sizes.size(), 3);
    QCOMPARE(f.sizes.last().width(), 456.0);
    const double cardHeight = f.sizes.last().height();

    // The open reply row adds to the card's height, so the view has to report again although the
    // state is the same.
    f.model.setReplyVisible(true);
    f.time->runDue();
    QCOMPARE(f.sizes.size(), 4);
    QVERIFY(f.sizes.last().height() > cardHeight);

    // Shown again after a close: measured afresh, even at the same size.
    f.model.setState(NotchState::hidden);
    f.time->runDue();
    f.model.setState(NotchState::expanded);
    f.time->runDue();
    QCOMPARE(f.sizes.size(), 5);
    QCOMPARE(f.sizes.at(4), f.sizes.at(3));
}

// Setting a value must only mark the layout as pending. The work is done when the virtual clock
// runs what is due, so its cost does not grow with the number of messages.
void NotchViewsTest::queueGrowthIsLaidOutOncePerPass()
{
    Fixture f;
    f.show(NotchState::compact);
    int shapeChanges = 0;
    f.view.setShapeObserver([&] { ++shapeChanges; });
    const qsizetype reports = f.sizes.size();

    // A burst queues hundreds of messages behind the one shown, all in one pass of the loop.
    for (int queued = 1; queued <= 500; ++queued)
        f.model.setQueued(queued);
    // Still zero after 500 changes, as the virtual clock has not run anything yet.
    QCOMPARE(shapeChanges, 0);
    f.time->runDue();

    // The capsule and the card are placed once, with the shape they have after the last change.
    QVERIFY(shapeChanges > 0);
    // At most one change for the capsule and one for the card, and a single size report for both.
    QVERIFY(shapeChanges <= 2);
    QCOMPARE(f.sizes.size(), reports + 1);
    f.layout();
    const NotchCompactCapsule *capsule = f.view.capsule();
    // The badge stops at "+99", so its size is that of this text, while the accessible name gives
    // the full number, 500.
    QCOMPARE(capsule->pieces().queuedBadge.size(), NotchPaint::badgeSize(QStringLiteral("+99")));
    QCOMPARE(capsule->size(), capsule->sizeHint());
    QCOMPARE(f.sizes.last(), QSizeF(capsule->width() + 56, capsule->height() + 28));
    QVERIFY(capsule->accessibleName().endsWith(QStringLiteral("还有 500 条排队")));
}

void NotchViewsTest::transitionsSlideAndCrossFade()
{
    // Reduced motion stills the live dot's ring; the slides and fades checked here run all the
    // same.
    ScopedReducedMotion reduced(true);
    Fixture f;
    f.model.setItem(sampleItem(false));
    // The change is made inside animate(), so the capsule does not jump to its final place as it
    // does in tests that set the state directly.
    f.model.animate(NotchAnimation::appear(), [&] { f.model.setState(NotchState::compact); });
    f.layout();
    // It starts above the top edge, fully transparent, and slides down.
    QVERIFY(f.view.capsule()->y() < 0);
    QVERIFY(f.view.capsuleOpacity() < 0.5);
    // Position and opacity are awaited one after the other, since they need not finish in the same
    // frame.
    QTRY_COMPARE_WITH_TIMEOUT(f.view.capsule()->y(), 0, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f.view.capsuleOpacity(), 1.0, 3000);

    f.model.animate(NotchAnimation::expand(), [&] { f.model.setState(NotchState::expanded); });
    // Cross-fade in place: both are on screen, neither moves.
    QVERIFY(!f.view.capsule()->isHidden());
    QVERIFY(!f.view.card()->isHidden());
    QCOMPARE(f.view.card()->y(), 0);
    // The capsule is hidden as a widget once it has faded out, and by then the card must be fully
    // opaque.
    QTRY_VERIFY_WITH_TIMEOUT(f.view.capsule()->isHidden(), 3000);
    QCOMPARE(f.view.cardOpacity(), 1.0);

    f.model.animate(NotchAnimation::hide(), [&] { f.model.setState(NotchState::hidden); });
    QVERIFY(!f.view.card()->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(f.view.card()->isHidden(), 3000);
    // The way out mirrors the way in: the card ends above the top edge and stays on screen until
    // it is there.
    QVERIFY(f.view.card()->y() < 0);
}

// Checks the capsule's geometry in its three forms: wings beside a notch, the shorter pulse form,
// and a single pill without a notch.
void NotchViewsTest::compactLayouts()
{
    Fixture f;
    f.model.setHasNotch(true);
    f.model.setNotchWidth(196);
    f.model.setNotchHeight(32);
    f.show(NotchState::compact);
    NotchCompactCapsule::Layout wings = f.view.capsule()->pieces();
    QCOMPARE(wings.size.height(), 40.0);
    // The pieces lie around the notch: the left wing ends at 190, the notch takes 196, and the
    // right wing starts at 386.
    QCOMPARE(wings.leftWing.width(), 190.0);
    QCOMPARE(wings.rightWing.left(), 190.0 + 196.0);
    QVERIFY(wings.rightWing.width() >= 44);
    QVERIFY(!wings.line.isEmpty());
    QVERIFY(wings.avatar.left() == 13 && wings.avatar.width() == 19);
    // The same margin of 13 as before the avatar on the other side.
    QCOMPARE(wings.rightWing.right() - wings.unreadBadge.right(), 13.0);
    QVERIFY(wings.queuedBadge.isEmpty());
    QCOMPARE(f.view.capsule()->accessibleName(),
             QStringLiteral("Quillmote 新消息，@bob：") + sampleItem(false).body + QStringLiteral("，未读 3 条"));
    QCOMPARE(f.view.capsule()->accessibleDescription(), QStringLiteral("移入展开查看快捷操作"));

    f.model.setIsPulse(true);
    wings = f.view.capsule()->pieces();
    // In the pulse form the left wing shrinks from 190 to 60 and the line of text goes. The
    // avatar's side and the unread badge stay.
    QCOMPARE(wings.leftWing.width(), 60.0);
    QVERIFY(wings.line.isEmpty());
    QVERIFY(!wings.unreadBadge.isEmpty());
    QCOMPARE(f.view.capsule()->contentOpacity(), 0.95);

    f.model.setIsPulse(false);
    f.model.setHasNotch(false);
    f.model.setQueued(2);
    const NotchCompactCapsule::Layout pill = f.view.capsule()->pieces();
    QVERIFY(pill.leftWing.isEmpty());
    QCOMPARE(pill.avatar.left(), 13.0);
    // QRectF::right() is left plus width, without the 1 that QRect takes off. The avatar runs from
    // 13 to 32, and after a gap of 8 the line starts at 40.
    QCOMPARE(pill.line.left(), 13.0 + 19 + 8);
    QCOMPARE(pill.queuedBadge.left(), pill.line.right() + 8);
    QCOMPARE(pill.dot.left(), pill.queuedBadge.right() + 8);
    QCOMPARE(pill.unreadBadge.left(), pill.dot.right() + 8);
    // Each piece starts 8 after the one before, and 13 follow the last, so a wider badge moves
    // everything to its right and widens the pill.
    QCOMPARE(pill.size.width(), pill.unreadBadge.right() + 13);
    // The taller of avatar and text sets the height; with a line no higher than the avatar's 19
    // the pill is 35 high.
    QCOMPARE(pill.size.height(), 16 + std::max(19.0, pill.line.height()));
    QVERIFY(f.view.capsule()->accessibleName().endsWith(QStringLiteral("，未读 3 条，还有 2 条排队")));
    QCOMPARE(f.view.capsule()->contentOpacity(), 1.0);
}

void NotchViewsTest::liveDotHonoursReducedMotion()
{
    // Set before the view is built. The inner block destroys the first view before the setting
    // changes, so each half has a view made under its own setting.
    ScopedReducedMotion reduced(true);
    {
        Fixture f;
        f.show(NotchState::compact);
        f.view.show();
        const LiveDot &dot = f.view.capsule()->liveDot();
        QVERIFY(!dot.pulsing());
        // At rest the ring is drawn at its own size with a fixed opacity; it does not disappear.
        QCOMPARE(dot.ringScale(), 1.0);
        QCOMPARE(dot.ringOpacity(), 0.45);
        // The avatar pulses whatever the setting says.
        QTRY_VERIFY(f.view.capsule()->attention().phase() > 0);
    }
    reduced.setEnabled(false);
    Fixture f;
    f.show(NotchState::compact);
    f.view.show();
    QVERIFY(f.view.capsule()->liveDot().pulsing());
    QTRY_VERIFY(f.view.capsule()->liveDot().ringScale() > 1.0);
}

void NotchViewsTest::animationsRepaintOnlyWhatMoves()
{
    ScopedReducedMotion motion(false);
    Fixture f;
    f.show(NotchState::compact);
    NotchCompactCapsule *capsule = f.view.capsule();
    // The fade-in repaints the whole capsule, so it has to be over before the recording starts.
    QTRY_COMPARE(f.view.capsuleOpacity(), 1.0);
    QVERIFY(capsule->liveDot().pulsing());
    // The last step of the fade repaints the whole capsule once.
    QTest::qWait(50);

    // Paints of the idle capsule, from its dot's and its avatar's clocks only.
    struct Recorder final : QObject {
        QList<QRect> painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                    painted << rect;
            }
            return false;
        }
    } recorder;
    capsule->installEventFilter(&recorder);
    QTest::qWait(400);
    capsule->removeEventFilter(&recorder);
    // Guards the loop below, which would pass without a word if nothing had been painted during
    // the 400 milliseconds.
    QVERIFY(recorder.painted.size() >= 5);
    const NotchCompactCapsule::Layout &pieces = capsule->pieces();
    const auto around = [](const QRectF &piece, double reach) {
        // Grown on all sides by the reach and rounded outwards to whole pixels. For a piece from
        // 13 to 32 with a reach of 5 this gives 8 to 37.
        return piece.adjusted(-reach, -reach, reach, reach).toAlignedRect();
    };
    const QRegion moving =
        QRegion(around(pieces.dot, LiveDot::reach)) + QRegion(around(pieces.avatar, AvatarAttention::reach));
    for (const QRect &rect : std::as_const(recorder.painted))
        QVERIFY2(
            moving.contains(rect) && QRegion(rect).subtracted(moving).isEmpty(),
            qPrintable(QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
    // The text in between is not painted at all.
    QVERIFY(!moving.intersects(pieces.line.toAlignedRect().adjusted(12, 0, -12, 0)));
}

void NotchViewsTest::framesFollowWhatThePiecesCover()
{
    ScopedReducedMotion motion(false);
    Fixture f;
    f.show(NotchState::compact);
    NotchCompactCapsule *capsule = f.view.capsule();
    QTRY_COMPARE(f.view.capsuleOpacity(), 1.0);
    QTest::qWait(50);
    // Keeps whole events here, because the question is how the repainted area changes from one
    // frame to the next.
    PaintRecorder recorder(capsule);
    recorder.watch(capsule);
    const NotchCompactCapsule::Layout &pieces = capsule->pieces();
    // How wide each frame repaints around a piece: it grows and shrinks with the ring and the pulse.
    const auto sizesAround = [&](const QRectF &piece, double reach) {
        // The largest area a frame may need for this piece; a region is cut to it, so the other
        // piece does not count towards the width.
        const QRect most = piece.adjusted(-reach, -reach, reach, reach).toAlignedRect();
        QList<int> widths;
        for (const QRegion &region : std::as_const(recorder.events)) {
            // A repaint of the whole capsule says nothing about a single frame of an animation and
            // is left out.
            if (!region.boundingRect().contains(QRect(QPoint(), capsule->size())))
                widths << (region & most).boundingRect().width();
        }
        return widths;
    };
    // True when the widest frame is at least four pixels wider than the narrowest, such as 29
    // against 25. Without any frames it is false, so the wait goes on.
    const auto varies = [](const QList<int> &widths) {
        return !widths.isEmpty() &&
               *std::min_element(widths.begin(), widths.end()) + 4 <= *std::max_element(widths.begin(), widths.end());
    };
    // The recorder keeps collecting between the tries, so the lists grow until both pieces have
    // shown a clear difference or five seconds are over.
    QTRY_VERIFY_WITH_TIMEOUT(varies(sizesAround(pieces.avatar, AvatarAttention::reach)) &&
                                 varies(sizesAround(pieces.dot, LiveDot::reach)),
                             5000);
}

void NotchViewsTest::avatarPaintsWithinItsReach_data()
{
    QTest::addColumn<double>("attention");
    QTest::addColumn<double>("ratio");
    for (const double ratio : {1.0, 2.0}) {
        for (const double attention : {0.0, 0.1, 0.5, 1.0})
            QTest::addRow("attention %.1f at scale %.0f", attention, ratio) << attention << ratio;
    }
}

void NotchViewsTest::avatarPaintsWithinItsReach()
{
    QFETCH(double, attention);
    QFETCH(double, ratio);
    // The tile lies near the middle of an image of 100 by 100, so the glow has room on all sides
    // and is not cut at the image's edge.
    const QRectF tile(40, 40, NotchCompactCapsule::avatarSize, NotchCompactCapsule::avatarSize);
    QImage image(QSize(100, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    NotchPaint::drawAvatar(painter, tile, QStringLiteral("bob"), attention);
    painter.end();
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Builds the bounding box of all pixels touched, however faint. It counts in device
            // pixels, as pixel() does.
            if (qAlpha(image.pixel(x, y)) != 0)
                painted |= QRect(x, y, 1, 1);
        }
    }
    const double reach = NotchPaint::avatarReach(tile.width(), attention, ratio);
    const QRectF reached = tile.adjusted(-reach, -reach, reach, reach);
    // Brings the logical rectangle to device pixels: with a reach of 5 the left edge is 35, which
    // is 70 at scale 2.
    const QRectF device(reached.topLeft() * ratio, reached.size() * ratio);
    // Everything inside, and no more than three pixels to spare on any side.
    QVERIFY(device.contains(QRectF(painted)));
    QVERIFY(QRectF(painted).adjusted(-3 * ratio, -3 * ratio, 3 * ratio, 3 * ratio).contains(device));
}

void NotchViewsTest::pulsingInitialIsSharp_data()
{
    QTest::addColumn<double>("attention");
    QTest::addColumn<double>("ratio");
    for (const double ratio : {1.0, 2.0}) {
        // Pulses this small leave the letter at its size at rest.
        for (const double attention : {0.001, 0.04})
            QTest::addRow("attention %.3f at scale %.0f", attention, ratio) << attention << ratio;
    }
}

void NotchViewsTest::pulsingInitialIsSharp()
{
    QFETCH(double, attention);
    QFETCH(double, ratio);
    const QRectF tile(10, 10, NotchCompactCapsule::avatarSize, NotchCompactCapsule::avatarSize);
    const auto drawn = [&](double phase) {
        QImage image(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // Black and opaque, so differences in transparency show up in the colour channels, which
        // are what is compared.
        image.fill(Qt::black);
        QPainter painter(&image);
        NotchPaint::drawAvatar(painter, tile, QStringLiteral("bob"), phase);
        painter.end();
        // The letter's part of the tile, inside its border.
        const QRectF inner = tile.adjusted(4, 4, -4, -4);
        return image.copy(QRectF(inner.topLeft() * ratio, inner.size() * ratio).toRect());
    };
    const QImage rest = drawn(0);
    const QImage pulsing = drawn(attention);
    int largest = 0;
    for (int y = 0; y < rest.height(); ++y) {
        for (int x = 0; x < rest.width(); ++x) {
            const QRgb a = rest.pixel(x, y);
            const QRgb b = pulsing.pixel(x, y);
            // Keeps the largest difference of any channel at any pixel. A letter drawn at a
            // slightly different size would be smoothed differently along its edges and show up
            // here.
            largest = std::max(
                {largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    // Up to 8 of 255 is allowed, enough for a slight change of tint but not for moved edges.
    QVERIFY2(largest <= 8, qPrintable(QString::number(largest)));
}

void NotchViewsTest::aNewWaitingCountRepaintsItsBadge_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // What repaints: "badge", "capsule" or "nothing".
    QTest::addColumn<QString>("repaints");
    // Both counts have the same number of digits, so the badge keeps its width and its neighbours
    // stay where they are.
    QTest::newRow("2 to 3: the badge alone") << 2 << 3 << QStringLiteral("badge");
    QTest::newRow("42 to 99: the badge alone") << 42 << 99 << QStringLiteral("badge");
    // A wider badge moves the pieces beside it.
    QTest::newRow("9 to 10: the whole capsule") << 9 << 10 << QStringLiteral("capsule");
    QTest::newRow("the first one waits: the whole capsule") << 0 << 1 << QStringLiteral("capsule");
    // Both read +99, as they do all through a long burst.
    QTest::newRow("150 to 160: nothing") << 150 << 160 << QStringLiteral("nothing");
}

void NotchViewsTest::aNewWaitingCountRepaintsItsBadge()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, repaints);
    // Keeps the live dot still, so the avatar is the one piece that repaints on its own during the
    // test.
    ScopedReducedMotion reduced(true);
    Fixture f;
    f.model.setQueued(before);
    f.show(NotchState::compact);
    QTRY_COMPARE(f.view.capsuleOpacity(), 1.0);
    QTest::qWait(100);
    NotchCompactCapsule *capsule = f.view.capsule();
    // Watches the view and the capsule and records both in the view's coordinates, so a repaint of
    // either one is noticed.
    PaintRecorder recorder(&f.view);
    recorder.watch(&f.view);
    recorder.watch(capsule);

    f.model.setQueued(after);
    f.layout();
    // Delivers the posted update requests and then the remaining events, so the repaint has
    // happened before it is examined.
    QApplication::sendPostedEvents();
    QApplication::processEvents();

    const NotchCompactCapsule::Layout &pieces = capsule->pieces();
    // The pieces are in the capsule's coordinates; adding the capsule's position brings the badge
    // to those of the recorder.
    const QRect badge = pieces.queuedBadge.toAlignedRect().translated(capsule->pos());
    QVERIFY(capsule->accessibleName().endsWith(QStringLiteral("还有 %1 条排队").arg(after)));
    // The accessible name has changed to the new number by now, although the picture has not.
    if (repaints == u"nothing") {
        QVERIFY(!recorder.painted.intersects(badge));
        return;
    }
    QVERIFY(recorder.painted.contains(badge.center()));
    if (repaints == u"capsule") {
        // What is left of the capsule after taking away all painted areas must be empty; they may
        // come from several events.
        QVERIFY(QRegion(capsule->geometry()).subtracted(recorder.painted).isEmpty());
        return;
    }
    // The pulsing avatar's frames may come in between; nothing else repaints.
    const QRectF avatar = pieces.avatar.adjusted(-AvatarAttention::reach, -AvatarAttention::reach,
                                                 AvatarAttention::reach, AvatarAttention::reach);
    const QRegion allowed = QRegion(badge) + QRegion(avatar.toAlignedRect().translated(capsule->pos()));
    for (const QRect &rect : std::as_const(recorder.rects))
        QVERIFY2(
            QRegion(rect).subtracted(allowed).isEmpty(),
            qPrintable(QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));

    // What the badge's repaint shows is what a whole new paint shows there.
    QImage patched = f.render();
    // A copy, as the picture it comes from is cleared next and then drawn again in the badge's
    // area alone.
    const QImage fresh = patched.copy();
    patched.fill(Qt::transparent);
    // The offset puts the badge back at its own place in the picture. With a target offset of zero
    // it would land in the corner.
    f.view.render(&patched, badge.topLeft(), QRegion(badge), QWidget::DrawChildren);
    const double ratio = f.view.devicePixelRatio();
    const QRect devicePixels(badge.topLeft() * ratio, badge.size() * ratio);
    QCOMPARE(patched.copy(devicePixels), fresh.copy(devicePixels));
}

void NotchViewsTest::shadowInPiecesIsTheWholeShadow_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
    QTest::newRow("scale 1.5") << 1.5;
}

void NotchViewsTest::shadowInPiecesIsTheWholeShadow()
{
    // A frame repaints a few small rectangles; the shadow drawn there piece by piece must be the shadow
    // drawn whole under their clip: the same pixels, no seam, nothing outside them.
    QFETCH(double, ratio);
    const QSize size(240, 90);
    QPainterPath outline;
    // The position has fractions and the sides are round, so edges between pixels are part of the
    // comparison.
    outline.addRoundedRect(QRectF(30.5, 20.25, 180, 40), 20, 20);
    const QColor colour = QColor::fromRgbF(0, 0, 0, 0.35);
    QRegion grid;
    // A checkerboard of cells 11 wide and 7 high: rows start at 0 and 11 in turn and skip every
    // second cell. The gaps show paint that leaves its cell, and the many edges would show a seam.
    for (int y = 0; y < size.height(); y += 7) {
        for (int x = (y / 7) % 2 * 11; x < size.width(); x += 22)
            grid += QRect(x, y, 11, 7);
    }
    const auto canvas = [&] {
        // The size is scaled before it is rounded: 240 by 90 gives 360 by 135 pixels at scale 1.5.
        QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    };
    QImage whole = canvas();
    {
        QPainter painter(&whole);
        // The reference: the whole shadow drawn through the painter's clip.
        painter.setClipRegion(grid);
        NotchPaint::drawShadow(painter, outline, colour, 12, QPointF(0, 5));
    }
    QImage pieces = canvas();
    {
        QPainter painter(&pieces);
        // No clip is set here, so drawShadow() itself has to stay within the region it is given.
        NotchPaint::drawShadow(painter, outline, colour, 12, QPointF(0, 5), grid);
    }
    QVERIFY(whole != canvas()); // there is a shadow to compare
    QCOMPARE(pieces, whole);
}

void NotchViewsTest::aNewSizeAloneAsksForALayout_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("asks");
    // Both counts read "+99", so neither the badge nor the size changes.
    QTest::newRow("150 to 160: the same size") << 150 << 160 << false;
    QTest::newRow("2 to 3: the same size") << 2 << 3 << false;
    QTest::newRow("9 to 10: a wider badge") << 9 << 10 << true;
}

// Counts the layout requests that reach a host widget. A Fixture would not do, since its view is a
// window of its own without a layout above it.
void NotchViewsTest::aNewSizeAloneAsksForALayout()
{
    // In its panel the view sits in a layout, which a burst of messages must not make work for each one.
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, asks);
    ScopedReducedMotion reduced(true);
    ScopedVirtualTime time;
    NotchViewModel model;
    QWidget host;
    // Belongs to host once it is added to the layout. The host is declared after the model, so the
    // view is gone before the model it points to.
    auto *view = new NotchOverlayView(&model);
    (new QVBoxLayout(&host))->addWidget(view);
    model.setItem(sampleItem(false));
    model.setQueued(before);
    model.setState(NotchState::compact);
    host.show();
    time->runDue();
    // Delivers the requests from setting up and showing, so that those counted below come from the
    // new number alone.
    QApplication::sendPostedEvents();

    const EventCount requests(QEvent::LayoutRequest, &host);
    model.setQueued(after);
    time->runDue();
    QApplication::sendPostedEvents();
    // Whether there was a request is compared, not how many there were.
    QCOMPARE(requests.seen() > 0, asks);
}

void NotchViewsTest::glowReusesItsShadows()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The cache is shared by the whole process and may hold images from earlier tests, so the
    // difference counts and not the total.
    const int before = NotchPaint::cachedShadowCount();
    // A whole pulse, frame by frame: the glow's few blur sizes each make one image, whatever its opacity.
    for (int frame = 1; frame <= 90; ++frame)
        NotchPaint::drawAvatar(painter, QRectF(20, 20, 19, 19), QStringLiteral("bob"), frame / 90.0);
    QVERIFY2(NotchPaint::cachedShadowCount() - before <= 3,
             qPrintable(QString::number(NotchPaint::cachedShadowCount() - before)));
}

void NotchViewsTest::buttonHoverStyles()
{
    using C = DSActionButton::Colors;
    // Compares the three colours a button is drawn with, which C has no need to compare by itself.
    auto same = [](const C &a, const C &b) { return a.label == b.label && a.fill == b.fill && a.stroke == b.stroke; };
    // The first argument picks the primary look and the second the hovered one. Hovering changes
    // the fill of a primary button, and the label and the fill of a plain one; the border stays in
    // both.
    QVERIFY(same(DSActionButton::colors(true, false), C{DS::green(), DS::greenBg(), DS::greenBorder()}));
    QVERIFY(same(DSActionButton::colors(true, true), C{DS::green(), DS::greenBgHover(), DS::greenBorder()}));
    QVERIFY(same(DSActionButton::colors(false, false), C{DS::mut(), Qt::black, DS::line2()}));
    QVERIFY(same(DSActionButton::colors(false, true), C{DS::fg(), DS::hover(), DS::line2()}));
    DSActionButton button(QStringLiteral("复制"), QStringLiteral("doc.on.doc"), QStringLiteral("复制消息内容"), false);
    QVERIFY(!button.hovering());
    sendEnter(&button);
    QVERIFY(button.hovering());
    sendLeave(&button);
    QVERIFY(!button.hovering());
}

// Writes pictures for a person to look at. What is checked is that each file could be saved; its
// content is not compared. Each block starts with a new Fixture, so no state is carried over.
void NotchViewsTest::screenshots()
{
    {
        Fixture f;
        f.show(NotchState::compact);
        save(screenshot(f, false), QStringLiteral("notch-pill.png"));
        f.model.setIsPulse(true);
        // The pulse form is narrower, so the view is laid out and resized again before the next
        // picture.
        f.layout();
        save(screenshot(f, false), QStringLiteral("notch-pill-pulse.png"));
    }
    {
        Fixture f;
        f.model.setHasNotch(true);
        f.model.setNotchHeight(32);
        // Set before the capsule is shown, so the first layout already has room for the queued
        // badge.
        f.model.setQueued(2);
        f.show(NotchState::compact);
        save(screenshot(f, true), QStringLiteral("notch-wings.png"));
        f.model.setIsPulse(true);
        f.layout();
        save(screenshot(f, true), QStringLiteral("notch-wings-pulse.png"));
    }
    {
        Fixture f;
        f.show(NotchState::expanded, true);
        // Feedback, reply row and text are all set before one layout pass, which then gives the
        // card its final height for the picture.
        f.model.setFeedback(QStringLiteral("已复制"));
        f.model.setReplyVisible(true);
        f.model.setReplyText(QStringLiteral("好的，推吧"));
        f.layout();
        save(screenshot(f, false), QStringLiteral("notch-card.png"));
        // The crowded row: the code's button and the longest feedback.
        f.model.setFeedback(QStringLiteral("终端未连接，未发送"));
        f.layout();
        save(screenshot(f, false), QStringLiteral("notch-card-crowded.png"));
    }
    {
        Fixture f;
        f.model.setHasNotch(true);
        f.model.setNotchHeight(32);
        f.show(NotchState::expanded, false);
        f.model.setReplyVisible(true);
        f.layout();
        save(screenshot(f, true), QStringLiteral("notch-card-notch.png"));
    }
}

QTEST_MAIN(NotchViewsTest)
#include "tst_notch_views.moc"
