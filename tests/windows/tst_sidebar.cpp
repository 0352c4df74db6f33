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
#include <QTest>

namespace {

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
    return std::make_unique<NativeChatModel>(
        SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")},
        QList<Contact>{{QStringLiteral("carol"), QStringLiteral("SHA256:c"), std::nullopt}},
        QList<Message>{chat(u"a1"_qs, u"alice"_qs, u"2025-03-01T09:00:00Z"_qs, u"the older subject"_qs),
                       chat(u"a2"_qs, u"alice"_qs, u"2025-03-01T11:00:00Z"_qs, u"你好"_qs),
                       chat(u"b1"_qs, u"bob"_qs, u"2025-03-01T12:00:00Z"_qs, u"build passed"_qs)},
        QList<PendingConnect>{});
}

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
    QStringList result;
    const QAbstractItemModel &model = *view.list()->model();
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.index(row, 0).data(role).toString());
    return result;
}

// The entry shown with the highlight, by its title; empty when none is.
QString highlighted(const NativeSidebarView &view)
{
    const QModelIndexList selected = view.list()->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

void click(NativeSidebarView &view, int row)
{
    QListView &list = *view.list();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(row, 0)).center());
}

int rowOf(const NativeSidebarView &view, const QString &title)
{
    return static_cast<int>(entries(view).indexOf(title));
}

void typeSearch(NativeSidebarView &view, const QString &text)
{
    view.searchField()->selectAll();
    QTest::keyClick(view.searchField(), Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(view.searchField(), c);
        } else { // as an input method commits it
            QInputMethodEvent commit;
            commit.setCommitString(c);
            QApplication::sendEvent(view.searchField(), &commit);
        }
    }
}

QString minutesAgo(int minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes).toString(Qt::ISODate);
}

void save(NativeSidebarView &view, const QString &name)
{
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(view.palette().color(QPalette::Window));
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QVERIFY(image.save(TestSupport::artifactsDir() + u'/' + name));
}

} // namespace

// The sidebar over the preview's chat model and over the live application state.
class SidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void previewListsProfileThenConversations();
    void previewSelectionFollowsTheList();
    void previewSearch_data();
    void previewSearch();
    void searchHidingTheSelectionKeepsIt();
    void readsAndWritesOnlyTheSourceIsLivePicks();
    void liveRowsCountUnreadMessages();
    void longTextsStayOnOneLine();
};

void SidebarTest::init()
{
    qunsetenv("QUILLMOTE_BIN");
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
}

void SidebarTest::previewListsProfileThenConversations()
{
    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, false);
    view.resize(280, 500);
    view.show();

    QCOMPARE(view.windowTitle(), u"Quillmote"_qs);
    QCOMPARE(view.searchField()->placeholderText(), u"搜索会话"_qs);
    QCOMPARE(entries(view), (QStringList{u"个人中心"_qs, u"会话"_qs, u"bob"_qs, u"alice"_qs, u"carol"_qs}));
    QCOMPARE(view.ownHandle(), u"me"_qs);
    const QList<NativeSessionRow> expected{{u"bob"_qs, u"build passed"_qs, u"3/1"_qs, 0},
                                           {u"alice"_qs, u"你好"_qs, u"3/1"_qs, 0},
                                           {u"carol"_qs, u"还没有消息"_qs, QString(), 0}};
    QCOMPARE(view.rows(), expected);
    // No read marks in the preview: nothing counts as unread, the labels are the bare handles.
    QCOMPARE(entries(view, Qt::AccessibleTextRole),
             (QStringList{u"个人中心"_qs, u"会话"_qs, u"bob"_qs, u"alice"_qs, u"carol"_qs}));
    // The model preselected its newest conversation.
    QCOMPARE(highlighted(view), u"bob"_qs);
}

void SidebarTest::previewSelectionFollowsTheList()
{
    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, false);
    view.resize(280, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    click(view, rowOf(view, u"alice"_qs));
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(u"alice"_qs)));
    QCOMPARE(highlighted(view), u"alice"_qs);

    click(view, rowOf(view, u"个人中心"_qs));
    QCOMPARE(model->route(), std::optional(NativeRoute::profile()));

    // The header is no entry: clicking it changes nothing.
    click(view, rowOf(view, u"会话"_qs));
    QCOMPARE(model->route(), std::optional(NativeRoute::profile()));
    QCOMPARE(highlighted(view), u"个人中心"_qs);

    // Down from the profile skips the header.
    view.list()->setFocus();
    QTest::keyClick(view.list(), Qt::Key_Down);
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(u"bob"_qs)));

    // Written elsewhere (the profile button, a link): the list follows.
    model->setRoute(NativeRoute::conversation(u"carol"_qs));
    QCOMPARE(highlighted(view), u"carol"_qs);
    model->setRoute(std::nullopt);
    QCOMPARE(highlighted(view), QString());
}

void SidebarTest::previewSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("spaces only: everything") << u"   "_qs << QStringList{u"bob"_qs, u"alice"_qs, u"carol"_qs};
    QTest::newRow("capitals, around spaces") << u" ALI "_qs << QStringList{u"alice"_qs};
    QTest::newRow("a preview") << u"passed"_qs << QStringList{u"bob"_qs};
    QTest::newRow("the no-message text") << u"消息"_qs << QStringList{u"carol"_qs};
    // The preview looks at the last message only.
    QTest::newRow("an older message") << u"older"_qs << QStringList{};
    QTest::newRow("nothing") << u"zzz"_qs << QStringList{};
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
    QCOMPARE(entries(view).mid(0, 2), (QStringList{u"个人中心"_qs, u"会话"_qs}));
    QCOMPARE(view.list()->model()->rowCount(), 2 + shown.size());

    // Written elsewhere, the field follows.
    model->setSearch(u"bo"_qs);
    QCOMPARE(view.searchField()->text(), u"bo"_qs);
    QCOMPARE(peers(view), QStringList{u"bob"_qs});
}

void SidebarTest::searchHidingTheSelectionKeepsIt()
{
    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, false);
    view.show();
    QCOMPARE(highlighted(view), u"bob"_qs);

    typeSearch(view, u"alice"_qs);
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(u"bob"_qs)));
    QCOMPARE(highlighted(view), QString());

    typeSearch(view, QString());
    QCOMPARE(model->search(), QString());
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(u"bob"_qs)));
    QCOMPARE(highlighted(view), u"bob"_qs);
}

void SidebarTest::readsAndWritesOnlyTheSourceIsLivePicks()
{
    AppState app; // never started: no own identity, no conversations
    const auto model = previewModel();
    NativeSidebarView live(app, *model, true);
    NativeSidebarView preview(app, *model, false);
    live.resize(280, 400);
    live.show();
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&live));

    QCOMPARE(live.rows(), QList<NativeSessionRow>{});
    QCOMPARE(entries(live), (QStringList{u"个人中心"_qs, u"会话"_qs}));
    // Without an own identity the profile entry's tile shows "@" on red.
    QCOMPARE(live.ownHandle(), u"@"_qs);
    QCOMPARE(AgentAvatar::tint(live.ownHandle()), Palette::SystemColor::red);
    QCOMPARE(highlighted(live), QString());

    click(live, rowOf(live, u"个人中心"_qs));
    QCOMPARE(app.selection(), std::optional(DetailSelection::profile()));
    QCOMPARE(model->route(), std::optional(NativeRoute::conversation(u"bob"_qs)));
    QCOMPARE(highlighted(preview), u"bob"_qs);

    typeSearch(live, u"al"_qs);
    QCOMPARE(app.searchText(), u"al"_qs);
    QCOMPARE(model->search(), QString());
    QCOMPARE(preview.searchField()->text(), QString());
    QCOMPARE(peers(preview), (QStringList{u"bob"_qs, u"alice"_qs, u"carol"_qs}));

    typeSearch(preview, u"car"_qs);
    QCOMPARE(model->search(), u"car"_qs);
    QCOMPARE(app.searchText(), u"al"_qs);
    QCOMPARE(live.searchField()->text(), u"al"_qs);
}

void SidebarTest::liveRowsCountUnreadMessages()
{
    // bob wrote last and is selected (so read) by itself; the others wait with 5, 99, 100 and 250 unread
    // messages; alice's first message is about an older subject; carol has no messages.
    QList<QJsonObject> messages{message(u"b1"_qs, u"bob"_qs, minutesAgo(2), u"构建完成，全部测试通过"_qs)};
    const QList<std::pair<QString, int>> waiting{
        {u"alice"_qs, 5}, {u"p99"_qs, 99}, {u"p100"_qs, 100}, {u"p250"_qs, 250}};
    int minutes = 10;
    for (const auto &[peer, count] : waiting) {
        for (int i = count; i >= 1; --i) {
            const QString text = i == count && peer == u"alice" ? u"the older subject"_qs : u"第 %1 条"_qs.arg(i);
            messages.append(message(peer + QString::number(i), peer, minutesAgo(minutes + i), text));
        }
        minutes += 300;
    }
    StandInWeb web;
    web.serveState(stateDocument({contact(u"carol"_qs), contact(u"alice"_qs)}, messages));
    QVERIFY(web.start());

    AppState app;
    const auto model = previewModel();
    NativeSidebarView view(app, *model, true);
    view.resize(300, 540);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.ownHandle(), u"@"_qs);

    app.client().start();
    QVERIFY(TestSupport::waitUntil([&] { return peers(view).size() == 6 && highlighted(view) == u"bob"; }));
    QCOMPARE(view.ownHandle(), u"me"_qs);
    QCOMPARE(peers(view), (QStringList{u"bob"_qs, u"alice"_qs, u"p99"_qs, u"p100"_qs, u"p250"_qs, u"carol"_qs}));
    QCOMPARE(app.selection(), std::optional(DetailSelection::conversation(u"bob"_qs)));
    QTRY_COMPARE(view.rows().at(0).unread, 0);

    const QList<int> unread{0, 5, 99, 100, 250, 0};
    const QStringList badges{QString(), u"5"_qs, u"99"_qs, u"99+"_qs, u"99+"_qs, QString()};
    for (int i = 0; i < unread.size(); ++i) {
        QCOMPARE(view.rows().at(i).unread, unread.at(i));
        QCOMPARE(NativeSessionRow::badgeText(unread.at(i)), badges.at(i));
    }
    QCOMPARE(entries(view, Qt::AccessibleTextRole),
             (QStringList{u"个人中心"_qs, u"会话"_qs, u"bob"_qs, u"alice，5 条未读"_qs, u"p99，99 条未读"_qs,
                          u"p100，100 条未读"_qs, u"p250，250 条未读"_qs, u"carol"_qs}));
    const NativeSessionRow carol = view.rows().last();
    QCOMPARE(carol, (NativeSessionRow{u"carol"_qs, u"还没有消息"_qs, QString(), 0}));
    const QDateTime bobWrote = QDateTime::fromString(messages.first().value(u"createdAt").toString(), Qt::ISODate);
    const QDateTime local = bobWrote.toLocalTime();
    // The clock of today's messages; just after midnight, yesterday's day.
    QCOMPARE(view.rows().first().timeLabel,
             local.date() == QDate::currentDate() ? local.toString(u"HH:mm"_qs) : local.toString(u"M/d"_qs));
    save(view, u"sidebar.png"_qs);

    // Choosing alice marks her conversation read: her badge goes.
    click(view, rowOf(view, u"alice"_qs));
    QCOMPARE(app.selection(), std::optional(DetailSelection::conversation(u"alice"_qs)));
    QTRY_COMPARE(view.rows().at(1).unread, 0);
    QCOMPARE(view.list()->model()->index(3, 0).data(Qt::AccessibleTextRole).toString(), u"alice"_qs);
    QCOMPARE(highlighted(view), u"alice"_qs);

    // The live search also reads the older messages.
    typeSearch(view, u"OLDER"_qs);
    QCOMPARE(peers(view), QStringList{u"alice"_qs});
    QCOMPARE(highlighted(view), u"alice"_qs);
}

void SidebarTest::longTextsStayOnOneLine()
{
    const QString longHandle = u"an-agent-with-a-handle-far-too-long-for-any-sidebar"_qs;
    const QString longText = QString(u"一段很长的消息，"_qs).repeated(40);
    NativeChatModel model(SelfInfo{u"me"_qs, {}}, {},
                          {chat(u"l1"_qs, longHandle, u"2025-03-01T12:00:00Z"_qs, longText),
                           chat(u"s1"_qs, u"bob"_qs, u"2025-03-01T11:00:00Z"_qs, u"hi"_qs),
                           chat(u"m1"_qs, u"eve"_qs, u"2025-03-01T10:00:00Z"_qs, u"first line\nsecond line"_qs)},
                          {});
    AppState app;
    NativeSidebarView view(app, model, false);
    view.resize(260, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView &list = *view.list();
    const int longRow = rowOf(view, longHandle);
    const QRect longRect = list.visualRect(list.model()->index(longRow, 0));
    QCOMPARE(longRect.height(), list.visualRect(list.model()->index(rowOf(view, u"bob"_qs), 0)).height());
    QCOMPARE(longRect.height(), list.visualRect(list.model()->index(rowOf(view, u"eve"_qs), 0)).height());
    QCOMPARE(longRect.width(), list.viewport()->width()); // no sideways scrolling
    save(view, u"sidebar-long-texts.png"_qs);
}

QTEST_MAIN(SidebarTest)
#include "tst_sidebar.moc"
