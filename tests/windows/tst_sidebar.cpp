/*
 * Drives a sidebar of one profile entry, one header and a list of conversations, and compares what
 * it shows with what its data source holds. The tests build an AppState and a NativeChatModel,
 * pass both to a NativeSidebarView, and the last constructor argument picks the source: false for
 * the model, true for the application state. Helpers read the view back as rows, entries or
 * highlight, and send it clicks and typed text. The sources are declared before the view, so the
 * view is destroyed first. Stored read marks and one environment variable outlive a test, so they
 * are reset before each one.
 */
#include "../state/StandInWeb.h"

#include "platform/UserDefaults.h"
#include "state/AppState.h"
#include "support/TestSupport.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeSidebarView.h"
#include "windows/SharedUI.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProxyStyle>
#include <QTest>
#include <QToolButton>

namespace {

// Builds an incoming chat message whose body holds just the text. The caller gives the time as a
// fixed UTC string, so the order of conversations does not depend on when the test runs.
Message chat(const QString &id, const QString &peer, const QString &createdAt, const QString &text)
{
    return Message{id,
                   peer,
                   QStringLiteral("in"),
                   QStringLiteral("chat"),
                   std::nullopt,
                   createdAt,
                   JSONValue::fromObject({{QStringLiteral("text"), JSONValue::fromString(text)}})};
}

// bob wrote last; alice wrote twice, first about an older subject; carol is a contact without messages.
std::unique_ptr<NativeChatModel> previewModel()
{
    // The list is not in display order: alice's messages come first, but bob's at 12:00 is newer
    // than her last at 11:00, so the rows must come out as bob, alice, carol.
    return std::make_unique<NativeChatModel>(
        SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")},
        QList<Contact>{{QStringLiteral("carol"), QStringLiteral("SHA256:c"), std::nullopt}},
        QList<Message>{chat(QStringLiteral("a1"), QStringLiteral("alice"), QStringLiteral("2025-03-01T09:00:00Z"),
                            QStringLiteral("the older subject")),
                       chat(QStringLiteral("a2"), QStringLiteral("alice"), QStringLiteral("2025-03-01T11:00:00Z"),
                            QStringLiteral("你好")),
                       chat(QStringLiteral("b1"), QStringLiteral("bob"), QStringLiteral("2025-03-01T12:00:00Z"),
                            QStringLiteral("build passed"))},
        QList<PendingConnect>{});
}

// Reads the conversation rows, which include neither the profile entry nor the header. Row i here
// is therefore entry i + 2 in the list's item model.
QStringList peers(const NativeSidebarView &view)
{
    QStringList result;
    for (const NativeSessionRow &row : view.rows())
        result.append(row.peer);
    return result;
}

// The entries of the list as the user and assistive technologies meet them.
QStringList entries(const NativeSidebarView &view, int role = Qt::DisplayRole)
{
    // Goes through the item model rather than rows(), so it covers the profile entry and the
    // header too, and the role chooses between the visible title and the accessible label.
    QStringList result;
    const QAbstractItemModel &model = *view.list()->model();
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.index(row, 0).data(role).toString());
    return result;
}

// The entry shown with the highlight, by its title; empty when none is.
QString highlighted(const NativeSidebarView &view)
{
    // Asks the selection model, not the data source, so a test can tell a route that is set from a
    // row that is really highlighted.
    const QModelIndexList selected = view.list()->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

// Sends a real mouse click to the middle of the row. visualRect answers in viewport coordinates,
// so the event has to go to the viewport and not to the list itself.
void click(NativeSidebarView &view, int row)
{
    QListView &list = *view.list();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 0)).center());
}

// Finds the first entry with exactly this title and gives -1 when there is none. Looking rows up
// by title keeps the clicks right when the order of conversations changes.
int rowOf(const NativeSidebarView &view, const QString &title)
{
    return static_cast<int>(entries(view).indexOf(title));
}

// Replaces the field's text the way a user would: select all, delete, then one character at a
// time. The view therefore reacts to each step, "b" and then "bo", and an empty text just clears
// the field.
void typeSearch(NativeSidebarView &view, const QString &text)
{
    view.searchField()->selectAll();
    QTest::keyClick(view.searchField(), Qt::Key_Backspace);
    for (const QChar c : text) {
        // QTest turns characters into key presses by way of ASCII, so anything from 0x80 up, such
        // as 消, cannot be typed as a key. sendEvent delivers at once, which keeps the characters
        // in order.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(view.searchField(), c);
        } else { // as an input method commits it
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(view.searchField(), &commit);
        }
    }
}

// A larger number means an older message. The time is written in UTC to the second, in the same
// format as the fixed times of the preview messages.
QString minutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate);
}

void save(NativeSidebarView &view, const QString &name)
{
    // Draws at two pixels per point: a view of 300 by 540 gives an image of 600 by 1080, and the
    // device pixel ratio keeps the layout at its normal size.
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // DrawChildren alone leaves out the window's own background, so it is filled in first;
    // otherwise the image would start from uninitialised pixels.
    image.fill(view.palette().color(QPalette::Window));
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QVERIFY(image.save(TestSupport::artifactsDir() + u'/' + name));
}

} // namespace

// The sidebar over the preview's chat model and over the live application state.
class SidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so
    // previewSearch gets a fresh start six times.
    void init();
    void previewListsProfileThenConversations();
    void previewSelectionFollowsTheList();
    void previewSearch_data();
    void previewSearch();
    void searchHidingTheSelectionKeepsIt();
    void readsAndWritesOnlyTheSourceIsLivePicks();
    void liveRowsCountUnreadMessages();
    void longTextsStayOnOneLine();
    void clearButtonComesWithTheFirstText();
};

namespace {

// Counts the times a widget asks for the line edit's clear icon.
class ClearIconCount final : public QProxyStyle {
public:
    int asked = 0;

    // Only observes: the caller still gets the icon of the base style, whichever icon it asks for.
    // The override has to be const, hence the cast to raise the counter; the test creates the
    // object as non-const, so writing to it is well defined.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_LineEditClearButton)
            ++const_cast<ClearIconCount *>(this)->asked;
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void SidebarTest::init()
{
    qunsetenv("QUILLMOTE_BIN");
    // Choosing a conversation in the live view marks it read, and a mark left from an earlier run
    // could lower the unread counts that liveRowsCountUnreadMessages expects.
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
}

void SidebarTest::previewListsProfileThenConversations()
{
    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, false);
    view.resize(280, 500);
    view.show();

    QCOMPARE(view.windowTitle(), QStringLiteral("Quillmote"));
    QCOMPARE(view.searchField()->placeholderText(), QStringLiteral("搜索会话"));
    QCOMPARE(entries(view), (QStringList{QStringLiteral("个人中心"), QStringLiteral("会话"), QStringLiteral("bob"),
                                         QStringLiteral("alice"), QStringLiteral("carol")}));
    QCOMPARE(view.ownHandle(), QStringLiteral("me"));
    // Each row is peer, preview, time label and unread count. alice shows 你好 from 11:00 and not
    // her 09:00 message; carol has no message, so she gets the fixed text and an empty time label.
    const QList<NativeSessionRow> expected{
        {QStringLiteral("bob"), QStringLiteral("build passed"), QStringLiteral("3/1"), 0},
        {QStringLiteral("alice"), QStringLiteral("你好"), QStringLiteral("3/1"), 0},
        {QStringLiteral("carol"), QStringLiteral("还没有消息"), QString(), 0}};
    QCOMPARE(view.rows(), expected);
    // No read marks in the preview: nothing counts as unread, the labels are the bare handles.
    QCOMPARE(entries(view, Qt::AccessibleTextRole),
             (QStringList{QStringLiteral("个人中心"), QStringLiteral("会话"), QStringLiteral("bob"),
                          QStringLiteral("alice"), QStringLiteral("carol")}));
    // The model preselected its newest conversation.
    QCOMPARE(highlighted(view), QStringLiteral("bob"));
}

void SidebarTest::previewSelectionFollowsTheList()
{
    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, false);
    view.resize(280, 500);
    view.show();
    // The clicks are aimed with visualRect, so the window has to be on screen and laid out before
    // the first one.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    click(view, rowOf(view, QStringLiteral("alice")));
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(QStringLiteral("alice"))));
    QCOMPARE(highlighted(view), QStringLiteral("alice"));

    click(view, rowOf(view, QStringLiteral("个人中心")));
    QCOMPARE(model->route(), std::optional(NativeRoute::profile()));

    // The header is no entry: clicking it changes nothing.
    click(view, rowOf(view, QStringLiteral("会话")));
    QCOMPARE(model->route(), std::optional(NativeRoute::profile()));
    QCOMPARE(highlighted(view), QStringLiteral("个人中心"));

    // Down from the profile skips the header.
    view.list()->setFocus();
    // The highlight is still on the profile at row 0 after the click on the header. Down passes
    // the header at row 1 and lands on bob at row 2, and the move by key writes the route just as
    // a click does.
    QTest::keyClick(view.list(), Qt::Key_Down);
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(QStringLiteral("bob"))));

    // Written elsewhere (the profile button, a link): the list follows.
    model->setRoute(NativeRoute::conversation(QStringLiteral("carol")));
    QCOMPARE(highlighted(view), QStringLiteral("carol"));
    // Without a route no entry may stay highlighted; a leftover highlight on carol would point at
    // a conversation that is no longer open.
    model->setRoute(std::nullopt);
    QCOMPARE(highlighted(view), QString());
}

// Qt Test pairs this table with previewSearch by the _data suffix and runs that test once per row.
// The shown column lists the expected peers in display order.
void SidebarTest::previewSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("spaces only: everything")
        << QStringLiteral("   ")
        << QStringList{QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("carol")};
    // Case and outer spaces are ignored for matching only: " ALI " finds alice, yet previewSearch
    // expects the model to hold the text with its spaces.
    QTest::newRow("capitals, around spaces") << QStringLiteral(" ALI ") << QStringList{QStringLiteral("alice")};
    QTest::newRow("a preview") << QStringLiteral("passed") << QStringList{QStringLiteral("bob")};
    // The text shown for a conversation without messages is searchable like any preview, so 消息
    // finds carol through 还没有消息.
    QTest::newRow("the no-message text") << QStringLiteral("消息") << QStringList{QStringLiteral("carol")};
    // The preview looks at the last message only.
    QTest::newRow("an older message") << QStringLiteral("older") << QStringList{};
    QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
}

void SidebarTest::previewSearch()
{
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, false);
    view.show();

    typeSearch(view, search);
    QCOMPARE(model->search(), search);
    QCOMPARE(peers(view), shown);
    // The search narrows the conversations only.
    QCOMPARE(entries(view).mid(0, 2), (QStringList{QStringLiteral("个人中心"), QStringLiteral("会话")}));
    // The profile entry and the header stay whatever the search is, so a search without a match
    // still leaves two entries.
    QCOMPARE(view.list()->model()->rowCount(), 2 + shown.size());

    // Written elsewhere, the field follows.
    model->setSearch(QStringLiteral("bo"));
    QCOMPARE(view.searchField()->text(), QStringLiteral("bo"));
    QCOMPARE(peers(view), QStringList{QStringLiteral("bob")});
}

void SidebarTest::searchHidingTheSelectionKeepsIt()
{
    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, false);
    view.show();
    QCOMPARE(highlighted(view), QStringLiteral("bob"));

    // At "a" bob still matches through "build passed"; at "al" his row goes. Losing the row
    // removes the highlight, but that must not be written back as a new route, or typing a search
    // would close the open conversation.
    typeSearch(view, QStringLiteral("alice"));
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(QStringLiteral("bob"))));
    QCOMPARE(highlighted(view), QString());

    // Once the search is cleared the row returns, and the highlight is restored from the route
    // that was kept.
    typeSearch(view, QString());
    QCOMPARE(model->search(), QString());
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(QStringLiteral("bob"))));
    QCOMPARE(highlighted(view), QStringLiteral("bob"));
}

void SidebarTest::readsAndWritesOnlyTheSourceIsLivePicks()
{
    AppState app; // never started: no own identity, no conversations
    const auto model = previewModel();
    // Both views get the same two sources and differ only in the flag, so any write that reaches
    // the wrong source shows up in the other view.
    NativeSidebarView live(app, *model, true);
    NativeSidebarView preview(app, *model, false);
    live.resize(280, 400);
    live.show();
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&live));

    QCOMPARE(live.rows(), QList<NativeSessionRow>{});
    QCOMPARE(entries(live), (QStringList{QStringLiteral("个人中心"), QStringLiteral("会话")}));
    // Without an own identity the profile entry's tile shows "@" on red.
    QCOMPARE(live.ownHandle(), QStringLiteral("@"));
    QCOMPARE(AgentAvatar::tint(live.ownHandle()), Palette::SystemColor::red);
    QCOMPARE(highlighted(live), QString());

    // The click must set the selection of the application state and leave the model's route on
    // bob, which the preview view goes on highlighting.
    click(live, rowOf(live, QStringLiteral("个人中心")));
    QCOMPARE(app.selection(), std::optional(DetailSelection::profile()));
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(QStringLiteral("bob"))));
    QCOMPARE(highlighted(preview), QStringLiteral("bob"));

    typeSearch(live, QStringLiteral("al"));
    QCOMPARE(app.searchText(), QStringLiteral("al"));
    QCOMPARE(model->search(), QString());
    QCOMPARE(preview.searchField()->text(), QString());
    QCOMPARE(peers(preview), (QStringList{QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("carol")}));

    // The same check in the other direction: typing in the preview view changes the model's
    // search, while the application state and the live field keep "al".
    typeSearch(preview, QStringLiteral("car"));
    QCOMPARE(model->search(), QStringLiteral("car"));
    QCOMPARE(app.searchText(), QStringLiteral("al"));
    QCOMPARE(live.searchField()->text(), QStringLiteral("al"));
}

void SidebarTest::liveRowsCountUnreadMessages()
{
    // bob wrote last and is selected (so read) by itself; the others wait with 5, 99, 100 and 250 unread
    // messages, p1 with exactly one; alice's first message is about an older subject; carol has no messages.
    QList<QJsonObject> messages{
        message(QStringLiteral("b1"), QStringLiteral("bob"), minutesAgo(2), QStringLiteral("构建完成，全部测试通过"))};
    const QList<std::pair<QString, int>> waiting{{QStringLiteral("alice"), 5},
                                                 {QStringLiteral("p99"), 99},
                                                 {QStringLiteral("p100"), 100},
                                                 {QStringLiteral("p250"), 250},
                                                 {QStringLiteral("p1"), 1}};
    // Each peer gets its own stretch of time, and the newest message decides the order: alice ends
    // 11 minutes ago, p99 311, p100 611, p250 911 and p1 1211. The step of 300 is larger than the
    // highest count, 250, so the stretches cannot overlap.
    int minutes = 10;
    for (const auto &[peer, count] : waiting) {
        // Counts down so that the messages are added oldest first. For alice, i = 5 is the one
        // about the older subject, 15 minutes ago, and i = 1 is her latest.
        for (int i = count; i >= 1; --i) {
            const QString text = i == count && peer == u"alice" ? QStringLiteral("the older subject")
                                                                : QStringLiteral("第 %1 条").arg(i);
            messages.append(message(peer + QString::number(i), peer, minutesAgo(minutes + i), text));
        }
        minutes += 300;
    }
    StandInWeb web;
    // alice is a contact and has messages as well, but must appear once: five waiting peers, bob
    // and carol make the seven rows expected below.
    web.serveState(stateDocument({contact(QStringLiteral("carol")), contact(QStringLiteral("alice"))}, messages));
    QVERIFY(web.start());

    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, true);
    view.resize(300, 540);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.ownHandle(), QStringLiteral("@"));

    app.client().start();
    // The state arrives through the event loop after start(), so the test polls until the rows are
    // there and bob is highlighted. The own handle then has changed from "@" to "me".
    QTRY_VERIFY(peers(view).size() == 7 && highlighted(view) == u"bob");
    QCOMPARE(view.ownHandle(), QStringLiteral("me"));
    QCOMPARE(peers(view),
             (QStringList{QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("p99"), QStringLiteral("p100"),
                          QStringLiteral("p250"), QStringLiteral("p1"), QStringLiteral("carol")}));
    QCOMPARE(app.selection(), std::optional(DetailSelection::conversation(QStringLiteral("bob"))));
    QTRY_COMPARE(view.rows().at(0).unread, 0);

    // Listed in row order. The badge shows the exact number up to 99 and "99+" from 100 on, and is
    // empty for zero.
    const QList<int> unread{0, 5, 99, 100, 250, 1, 0};
    const QStringList badges{QString(),
                             QStringLiteral("5"),
                             QStringLiteral("99"),
                             QStringLiteral("99+"),
                             QStringLiteral("99+"),
                             QStringLiteral("1"),
                             QString()};
    for (int i = 0; i < unread.size(); ++i) {
        QCOMPARE(view.rows().at(i).unread, unread.at(i));
        QCOMPARE(NativeSessionRow::badgeText(unread.at(i)), badges.at(i));
    }
    // The accessible label is not shortened like the badge: p250 is read out with 250 unread
    // messages, not "99+". A conversation with none is just its handle.
    QCOMPARE(entries(view, Qt::AccessibleTextRole),
             (QStringList{QStringLiteral("个人中心"), QStringLiteral("会话"), QStringLiteral("bob"),
                          QStringLiteral("alice，5 条未读"), QStringLiteral("p99，99 条未读"),
                          QStringLiteral("p100，100 条未读"), QStringLiteral("p250，250 条未读"),
                          QStringLiteral("p1，1 条未读"), QStringLiteral("carol")}));
    const NativeSessionRow carol = view.rows().last();
    QCOMPARE(carol, (NativeSessionRow{QStringLiteral("carol"), QStringLiteral("还没有消息"), QString(), 0}));
    const QDateTime bobWrote = QDateTime::fromString(messages.first().value(u"createdAt").toString(), Qt::ISODate);
    const QDateTime local = bobWrote.toLocalTime();
    // The clock of today's messages; just after midnight, yesterday's day.
    QCOMPARE(view.rows().first().timeLabel, local.date() == QDate::currentDate()
                                                ? local.toString(QStringLiteral("HH:mm"))
                                                : local.toString(QStringLiteral("M/d")));
    save(view, QStringLiteral("sidebar.png"));

    // Choosing alice marks her conversation read: her badge goes.
    click(view, rowOf(view, QStringLiteral("alice")));
    QCOMPARE(app.selection(), std::optional(DetailSelection::conversation(QStringLiteral("alice"))));
    QTRY_COMPARE(view.rows().at(1).unread, 0);
    // Entry 3 is conversation row 1 plus the two fixed entries. Reading a conversation does not
    // move it, so alice is still there, now without a count in her label.
    QCOMPARE(view.list()->model()->index(3, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("alice"));
    QCOMPARE(highlighted(view), QStringLiteral("alice"));

    // The live search also reads the older messages.
    typeSearch(view, QStringLiteral("OLDER"));
    QCOMPARE(peers(view), QStringList{QStringLiteral("alice")});
    QCOMPARE(highlighted(view), QStringLiteral("alice"));
}

void SidebarTest::longTextsStayOnOneLine()
{
    const QString longHandle = QStringLiteral("an-agent-with-a-handle-far-too-long-for-any-sidebar");
    // Eight characters repeated 40 times give 320, far more than fits a view 260 wide.
    const QString longText = QString(QStringLiteral("一段很长的消息，")).repeated(40);
    NativeChatModel model(SelfInfo{QStringLiteral("me"), {}}, {},
                          {chat(QStringLiteral("l1"), longHandle, QStringLiteral("2025-03-01T12:00:00Z"), longText),
                           chat(QStringLiteral("s1"), QStringLiteral("bob"), QStringLiteral("2025-03-01T11:00:00Z"),
                                QStringLiteral("hi")),
                           chat(QStringLiteral("m1"), QStringLiteral("eve"), QStringLiteral("2025-03-01T10:00:00Z"),
                                QStringLiteral("first line\nsecond line"))},
                          {});
    AppState app;
    NativeSidebarView view(app, model, false);
    view.resize(260, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView &list = *view.list();
    // Found by the full handle, so the item model has to keep it whole even where the row has no
    // room to draw it. Otherwise rowOf would give -1 and the empty rectangle would fail the height
    // checks.
    const int longRow = rowOf(view, longHandle);
    const QRect longRect = list.visualRect(list.model()->index(longRow, 0));
    // bob's short texts give the normal row height. The long row must match it, which rules out
    // wrapping, and so must eve's, whose message contains a line break.
    QCOMPARE(longRect.height(), list.visualRect(list.model()->index(rowOf(view, QStringLiteral("bob")), 0)).height());
    QCOMPARE(longRect.height(), list.visualRect(list.model()->index(rowOf(view, QStringLiteral("eve")), 0)).height());
    QCOMPARE(longRect.width(), list.viewport()->width()); // no sideways scrolling
    save(view, QStringLiteral("sidebar-long-texts.png"));
}

void SidebarTest::clearButtonComesWithTheFirstText()
{
    auto *style = new ClearIconCount; // the application owns it
    // Has to happen before the view is created, so that its search field asks this style for icons
    // from the start. The pointer stays usable because the style remains installed.
    QApplication::setStyle(style);
    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Nothing to clear yet, so the icon has not been looked up.
    QCOMPARE(style->asked, 0);

    typeSearch(view, QStringLiteral("bo"));
    // Two characters were typed but the icon was asked for once: the first character brings the
    // button in and the second reuses it.
    QCOMPARE(style->asked, 1);
    QToolButton *clear = nullptr;
    for (QToolButton *button : view.searchField()->findChildren<QToolButton *>()) {
        // The search field may hold other tool buttons, so the clear button is recognised by its
        // place in the right half.
        if (button->x() > view.searchField()->width() / 2)
            clear = button;
    }
    QVERIFY(clear);
    QTRY_VERIFY(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(view.searchField()->text().isEmpty());
    // The button empties the field without any key press, and that change too must reach the model
    // and bring all conversations back.
    QCOMPARE(model->search(), QString());
    QCOMPARE(peers(view), (QStringList{QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("carol")}));
}

// Supplies a main function with a QApplication, which widgets need. The generated .moc is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(SidebarTest)
#include "tst_sidebar.moc"
