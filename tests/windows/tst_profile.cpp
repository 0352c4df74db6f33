// The profile view over the live state (the tool stand-in's server) and over the preview's model: the
// placeholder until the account is known, the counts, the pending requests and their long fingerprints.
#include "platform/UserDefaults.h"
#include "state/AppState.h"
#include "state/StandInWeb.h"
#include "support/TestSupport.h"
#include "ui/SelectableText.h"
#include "windows/ContentUnavailableView.h"
#include "windows/HandleLabel.h"
#include "windows/MiddleElidedText.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeProfileView.h"
#include "windows/Native/NativeSampleData.h"
#include "windows/SharedUI.h"

#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTest>

namespace {

// 71 characters without a space, so there is no word boundary to wrap at and the text is too long
// for one line in the narrow view of longFingerprints().
const QString longFingerprint =
    QStringLiteral("SHA256:0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");

// The own identity has the same two keys, so the cases below also use this to build `self`. The
// default fingerprint serves where its value is not looked at.
QJsonObject pendingRequest(const QString &handle, const QString &fingerprint = QStringLiteral("SHA256:p"))
{
    return {{QStringLiteral("handle"), handle}, {QStringLiteral("fingerprint"), fingerprint}};
}

// Starts from the common state document and sets the parts the profile needs. An empty `self`
// removes the key altogether, which is how a case says that the account is not known yet;
// `pending` is always written, as an empty array if there are no requests.
QJsonObject document(const QJsonObject &self, const QList<QJsonObject> &contacts, const QList<QJsonObject> &pending,
                     const QList<QJsonObject> &messages = {})
{
    QJsonObject state = stateDocument(contacts, messages);
    if (self.isEmpty())
        state.remove(QStringLiteral("self"));
    else
        state[QStringLiteral("self")] = self;
    QJsonArray requests;
    for (const QJsonObject &request : pending)
        requests.append(request);
    state[QStringLiteral("pending")] = requests;
    return state;
}

// Finds the headers by object name, at any depth. The cases compare the whole list, so the order
// of the sections counts too.
QStringList sectionHeaders(const QWidget &view)
{
    QStringList headers;
    for (const QLabel *label : view.findChildren<QLabel *>(QStringLiteral("sectionHeader")))
        headers << label->text();
    return headers;
}

// The value widget of the row whose label reads `label`.
QWidget *valueOf(const QWidget &view, const QString &label)
{
    // Section headers are skipped so that a header with the same text as a row's label cannot be
    // taken for that row.
    for (const QLabel *title : view.findChildren<QLabel *>()) {
        if (title->text() != label || title->objectName() == QStringLiteral("sectionHeader"))
            continue;
        // Relies on each row being a widget of its own whose layout holds exactly two items, the
        // label and then the value. A row built otherwise gives null.
        QLayout *row = title->parentWidget()->layout();
        return row && row->count() == 2 ? row->itemAt(1)->widget() : nullptr;
    }
    return nullptr;
}

// Reads whichever kind of widget a row uses for its value. qobject_cast of null is null, so a row
// that valueOf() did not find gives an empty string and shows up as a failed comparison, not a
// crash.
QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *handle = qobject_cast<const HandleLabel *>(widget))
        return handle->text().plainText();
    if (const auto *text = qobject_cast<const SelectableText *>(widget))
        return text->text();
    return {};
}

// Null when the view shows its form, so the cases also use the result as a yes or no.
const ContentUnavailableView *placeholderOf(const QWidget &view)
{
    return view.findChild<ContentUnavailableView *>();
}

} // namespace

class ProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function, so no case starts with read marks stored by
    // another.
    void init();
    void liveWaitsForTheAccount();
    void liveFollowsCountsAndRequests();
    void previewAlwaysShowsTheSample();
    void longFingerprints();
};

void ProfileTest::init()
{
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
}

void ProfileTest::liveWaitsForTheAccount()
{
    StandInWeb web;
    web.serveState(document({}, {contact(QStringLiteral("bob"))}, {}));
    QVERIFY(web.start());
    AppState app;
    NativeProfileView view(app, NativeChatModel::_empty(), true);
    // The client has not started yet, so this is the view before any state has been read.
    QVERIFY(placeholderOf(view));
    QCOMPARE(placeholderOf(view)->title(), QStringLiteral("加载中…"));
    QCOMPARE(placeholderOf(view)->symbol(), QStringLiteral("person.crop.circle"));
    QVERIFY(placeholderOf(view)->description().isEmpty());

    app.client().start();
    // Read, and read again: the document has no own identity, so the placeholder stays.
    QTRY_VERIFY(web.count(QStringLiteral("GET /api/state")) >= 3);
    // The count of one contact proves that the document reached the view, so the placeholder below
    // stays for want of an account and not for want of data.
    QTRY_COMPARE(view.shown().contactCount, 1);
    QVERIFY(placeholderOf(view));
    QVERIFY(sectionHeaders(view).isEmpty());

    // The running client picks up the new document at a later poll, and the same view must change
    // from the placeholder to the form.
    web.serveState(document(pendingRequest(QStringLiteral("me"), QStringLiteral("SHA256:me")),
                            {contact(QStringLiteral("bob"))}, {}));
    QTRY_VERIFY(!placeholderOf(view));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("账号"))), QStringLiteral("@me"));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("公钥指纹"))), QStringLiteral("SHA256:me"));
}

void ProfileTest::liveFollowsCountsAndRequests()
{
    StandInWeb web;
    // carol has a status other than connected and, like dave, no messages. Both must still be
    // counted, which gives the 3 expected below.
    QJsonObject unknownStatus = contact(QStringLiteral("carol"));
    unknownStatus[QStringLiteral("status")] = QStringLiteral("blocked");
    // Every contact counts, whatever its status and whether or not it has messages.
    web.serveState(document(pendingRequest(QStringLiteral("me")),
                            {contact(QStringLiteral("bob")), unknownStatus, contact(QStringLiteral("dave"))},
                            {pendingRequest(QStringLiteral("erin"), QStringLiteral("SHA256:e")),
                             pendingRequest(QStringLiteral("frank"), QStringLiteral("SHA256:f"))},
                            {message(QStringLiteral("m1"), QStringLiteral("bob"),
                                     QStringLiteral("2025-03-01T10:00:00Z"), QStringLiteral("hi"))}));
    QVERIFY(web.start());
    AppState app;
    NativeProfileView view(app, NativeChatModel::_empty(), true);
    app.client().start();
    QTRY_VERIFY(view.shown().me.has_value());

    QCOMPARE(sectionHeaders(view),
             (QStringList{QStringLiteral("账号信息"), QStringLiteral("连接"), QStringLiteral("待确认的连接请求")}));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("已连接的 Agent"))), QStringLiteral("3"));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("待确认请求"))), QStringLiteral("2"));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("账号类型"))), QStringLiteral("个人号"));
    const AccountTypeBadge *badge = view.findChild<AccountTypeBadge *>();
    QVERIFY(badge);
    // Takes the badge's kind through kindOf() to its label, so the badge is checked against the
    // same wording as the account type row.
    QCOMPARE(AccountTypeBadge::label(AccountTypeBadge::kindOf(badge->kind())), QStringLiteral("个人号"));
    QStringList requests;
    for (const MiddleElidedText *fingerprint : view.findChildren<MiddleElidedText *>())
        requests << fingerprint->text();
    QCOMPARE(requests, (QStringList{QStringLiteral("SHA256:e"), QStringLiteral("SHA256:f")}));
    QStringList requestHandles;
    for (const HandleLabel *handle : view.findChildren<HandleLabel *>())
        requestHandles << handle->text().plainText();
    QCOMPARE(requestHandles.count(QStringLiteral("@me")), 2); // the card and the account row
    // Skips the two own handles, which come first, and leaves those of the requests in the order
    // the server sent them.
    QCOMPARE(requestHandles.mid(2), (QStringList{QStringLiteral("@erin"), QStringLiteral("@frank")}));

    // Polls that bring the same document leave the form as it is, with whatever the user selected.
    const QPointer<SelectableText> fingerprint = view.findChild<SelectableText *>();
    // The first six characters of the default fingerprint are "SHA256"; the selection is lost if
    // the text is set anew or the widget replaced.
    fingerprint->select(0, 6);
    // Polls have been counted since the start, so the wait is for two more than this number.
    const qsizetype reads = web.count(QStringLiteral("GET /api/state"));
    QTRY_VERIFY(web.count(QStringLiteral("GET /api/state")) >= reads + 2);
    QVERIFY(fingerprint);
    QCOMPARE(fingerprint->selectedText(), QStringLiteral("SHA256"));

    // No pending requests: the fourth section goes and the count reads 0.
    web.serveState(document(pendingRequest(QStringLiteral("me")), {contact(QStringLiteral("bob"))}, {}));
    QTRY_VERIFY(view.shown().pending.isEmpty());
    QCOMPARE(sectionHeaders(view), (QStringList{QStringLiteral("账号信息"), QStringLiteral("连接")}));
    // The count row stays and reads 0, although the section that lists the requests is gone.
    QCOMPARE(textOf(valueOf(view, QStringLiteral("待确认请求"))), QStringLiteral("0"));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("已连接的 Agent"))), QStringLiteral("1"));
    QVERIFY(view.findChildren<MiddleElidedText *>().isEmpty());
}

void ProfileTest::previewAlwaysShowsTheSample()
{
    const NativeSampleData::SampleState &sample = NativeSampleData::state();
    // The model is filled from the shared sample, so the values expected below are the sample's
    // own: three contacts and one request.
    NativeChatModel model(sample.selfInfo, sample.contacts, sample.messages, sample.pending);
    // The shared state is never read in the preview, whatever it holds.
    NativeProfileView view(AppState::_preview(), model, false);
    QVERIFY(!placeholderOf(view));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("账号"))), QStringLiteral("@zembro"));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("公钥指纹"))),
             QStringLiteral("9F2A 4C71 8E03 5Dd1 6B40 A9F8 2C13 7E5a"));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("已连接的 Agent"))), QStringLiteral("3"));
    QCOMPARE(textOf(valueOf(view, QStringLiteral("待确认请求"))), QStringLiteral("1"));
    QCOMPARE(sectionHeaders(view).last(), QStringLiteral("待确认的连接请求"));
    const AgentAvatar *avatar = view.findChild<AgentAvatar *>();
    QVERIFY(avatar);
    QCOMPARE(avatar->handle(), QStringLiteral("zembro"));
    QCOMPARE(avatar->tileSize(), 72.0);

    // Only the route and the search change in the model; neither changes the profile.
    model.setRoute(NativeRoute::profile());
    QCOMPARE(textOf(valueOf(view, QStringLiteral("待确认请求"))), QStringLiteral("1"));

    view.resize(640, 620);
    view.show();
    // The window must be on screen and laid out before it is grabbed for the picture.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + QStringLiteral("/profile-preview.png")));
}

void ProfileTest::longFingerprints()
{
    const SelfInfo me{QStringLiteral("zembro"), longFingerprint};
    NativeChatModel model(me, {}, {}, {{QStringLiteral("varnet"), longFingerprint}});
    NativeProfileView view(AppState::_preview(), model, false);
    // The width matters: the checks below need a column too narrow for the whole fingerprint on
    // one line.
    view.resize(400, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The own fingerprint wraps, stays whole and can be selected and copied.
    auto *own = qobject_cast<SelectableText *>(valueOf(view, QStringLiteral("公钥指纹")));
    QVERIFY(own);
    QVERIFY(own->isSelectable());
    QCOMPARE(own->text(), longFingerprint);
    // The size hint is taken as the size of the text on a single line. More height here and less
    // width in the next check together show that the text wrapped and was not cut off.
    QVERIFY2(own->height() > own->sizeHint().height(), "the long fingerprint is shown on more than one line");
    QVERIFY(own->width() < own->sizeHint().width());
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + QStringLiteral("/profile-long-fingerprints.png")));
    // Selecting all 71 characters and reading them back shows that wrapping puts no line breaks
    // into the text a user would copy.
    own->select(0, static_cast<int>(longFingerprint.size()));
    QCOMPARE(own->selectedText(), longFingerprint);

    // A pending request's stays on one line with its middle left out.
    const MiddleElidedText *request = view.findChild<MiddleElidedText *>();
    QVERIFY(request);
    // As high as its hint means one line, in contrast to the own fingerprint above.
    QCOMPARE(request->height(), request->sizeHint().height());
    const QString shown = request->shownText();
    QVERIFY2(shown.size() < longFingerprint.size(), qPrintable(shown));
    const qsizetype ellipsis = shown.indexOf(u'…');
    // indexOf() gives -1 when there is no ellipsis, so this rules out a missing one as well as one
    // at either end; text must remain on both sides.
    QVERIFY2(ellipsis > 0 && ellipsis < shown.size() - 1, qPrintable(shown));
    // What stands before and after the ellipsis must be the real start and end. For
    // "SHA256:0f1e…e1f0" the ellipsis is at 11, so left(11) is "SHA256:0f1e" and mid(12) is
    // "e1f0".
    QVERIFY(longFingerprint.startsWith(shown.left(ellipsis)));
    QVERIFY(longFingerprint.endsWith(shown.mid(ellipsis + 1)));
}

// These cases create and show widgets, so they need a full GUI application.
QTEST_MAIN(ProfileTest)
#include "tst_profile.moc"
