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

using namespace Qt::Literals::StringLiterals;

namespace {

const QString longFingerprint = u"SHA256:0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0"_s;

QJsonObject pendingRequest(const QString &handle, const QString &fingerprint = u"SHA256:p"_s)
{
    return {{u"handle"_s, handle}, {u"fingerprint"_s, fingerprint}};
}

QJsonObject document(const QJsonObject &self, const QList<QJsonObject> &contacts, const QList<QJsonObject> &pending,
                     const QList<QJsonObject> &messages = {})
{
    QJsonObject state = stateDocument(contacts, messages);
    if (self.isEmpty())
        state.remove(u"self"_s);
    else
        state[u"self"_s] = self;
    QJsonArray requests;
    for (const QJsonObject &request : pending)
        requests.append(request);
    state[u"pending"_s] = requests;
    return state;
}

QStringList sectionHeaders(const QWidget &view)
{
    QStringList headers;
    for (const QLabel *label : view.findChildren<QLabel *>(u"sectionHeader"_s))
        headers << label->text();
    return headers;
}

// The value widget of the row whose label reads `label`.
QWidget *valueOf(const QWidget &view, const QString &label)
{
    for (const QLabel *title : view.findChildren<QLabel *>()) {
        if (title->text() != label || title->objectName() == u"sectionHeader"_s)
            continue;
        QLayout *row = title->parentWidget()->layout();
        return row && row->count() == 2 ? row->itemAt(1)->widget() : nullptr;
    }
    return nullptr;
}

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

const ContentUnavailableView *placeholderOf(const QWidget &view)
{
    return view.findChild<ContentUnavailableView *>();
}

} // namespace

class ProfileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
    web.serveState(document({}, {contact(u"bob"_s)}, {}));
    QVERIFY(web.start());
    AppState app;
    NativeProfileView view(app, NativeChatModel::_empty(), true);
    QVERIFY(placeholderOf(view));
    QCOMPARE(placeholderOf(view)->title(), u"加载中…"_s);
    QCOMPARE(placeholderOf(view)->symbol(), u"person.crop.circle"_s);
    QVERIFY(placeholderOf(view)->description().isEmpty());

    app.client().start();
    // Read, and read again: the document has no own identity, so the placeholder stays.
    QTRY_VERIFY(web.count(u"GET /api/state"_s) >= 3);
    QTRY_COMPARE(view.shown().contactCount, 1);
    QVERIFY(placeholderOf(view));
    QVERIFY(sectionHeaders(view).isEmpty());

    web.serveState(document(pendingRequest(u"me"_s, u"SHA256:me"_s), {contact(u"bob"_s)}, {}));
    QTRY_VERIFY(!placeholderOf(view));
    QCOMPARE(textOf(valueOf(view, u"账号"_s)), u"@me"_s);
    QCOMPARE(textOf(valueOf(view, u"公钥指纹"_s)), u"SHA256:me"_s);
}

void ProfileTest::liveFollowsCountsAndRequests()
{
    StandInWeb web;
    QJsonObject unknownStatus = contact(u"carol"_s);
    unknownStatus[u"status"_s] = u"blocked"_s;
    // Every contact counts, whatever its status and whether or not it has messages.
    web.serveState(document(pendingRequest(u"me"_s), {contact(u"bob"_s), unknownStatus, contact(u"dave"_s)},
                            {pendingRequest(u"erin"_s, u"SHA256:e"_s), pendingRequest(u"frank"_s, u"SHA256:f"_s)},
                            {message(u"m1"_s, u"bob"_s, u"2025-03-01T10:00:00Z"_s, u"hi"_s)}));
    QVERIFY(web.start());
    AppState app;
    NativeProfileView view(app, NativeChatModel::_empty(), true);
    app.client().start();
    QTRY_VERIFY(view.shown().me.has_value());

    QCOMPARE(sectionHeaders(view), (QStringList{u"账号信息"_s, u"连接"_s, u"待确认的连接请求"_s}));
    QCOMPARE(textOf(valueOf(view, u"已连接的 Agent"_s)), u"3"_s);
    QCOMPARE(textOf(valueOf(view, u"待确认请求"_s)), u"2"_s);
    QCOMPARE(textOf(valueOf(view, u"账号类型"_s)), u"个人号"_s);
    const AccountTypeBadge *badge = view.findChild<AccountTypeBadge *>();
    QVERIFY(badge);
    QCOMPARE(AccountTypeBadge::label(AccountTypeBadge::kindOf(badge->kind())), u"个人号"_s);
    QStringList requests;
    for (const MiddleElidedText *fingerprint : view.findChildren<MiddleElidedText *>())
        requests << fingerprint->text();
    QCOMPARE(requests, (QStringList{u"SHA256:e"_s, u"SHA256:f"_s}));
    QStringList requestHandles;
    for (const HandleLabel *handle : view.findChildren<HandleLabel *>())
        requestHandles << handle->text().plainText();
    QCOMPARE(requestHandles.count(u"@me"_s), 2); // the card and the account row
    QCOMPARE(requestHandles.mid(2), (QStringList{u"@erin"_s, u"@frank"_s}));

    // Polls that bring the same document leave the form as it is, with whatever the user selected.
    const QPointer<SelectableText> fingerprint = view.findChild<SelectableText *>();
    fingerprint->select(0, 6);
    const qsizetype reads = web.count(u"GET /api/state"_s);
    QTRY_VERIFY(web.count(u"GET /api/state"_s) >= reads + 2);
    QVERIFY(fingerprint);
    QCOMPARE(fingerprint->selectedText(), u"SHA256"_s);

    // No pending requests: the fourth section goes and the count reads 0.
    web.serveState(document(pendingRequest(u"me"_s), {contact(u"bob"_s)}, {}));
    QTRY_VERIFY(view.shown().pending.isEmpty());
    QCOMPARE(sectionHeaders(view), (QStringList{u"账号信息"_s, u"连接"_s}));
    QCOMPARE(textOf(valueOf(view, u"待确认请求"_s)), u"0"_s);
    QCOMPARE(textOf(valueOf(view, u"已连接的 Agent"_s)), u"1"_s);
    QVERIFY(view.findChildren<MiddleElidedText *>().isEmpty());
}

void ProfileTest::previewAlwaysShowsTheSample()
{
    const NativeSampleData::SampleState &sample = NativeSampleData::state();
    NativeChatModel model(sample.selfInfo, sample.contacts, sample.messages, sample.pending);
    // The shared state is never read in the preview, whatever it holds.
    NativeProfileView view(AppState::_preview(), model, false);
    QVERIFY(!placeholderOf(view));
    QCOMPARE(textOf(valueOf(view, u"账号"_s)), u"@zembro"_s);
    QCOMPARE(textOf(valueOf(view, u"公钥指纹"_s)), u"9F2A 4C71 8E03 5Dd1 6B40 A9F8 2C13 7E5a"_s);
    QCOMPARE(textOf(valueOf(view, u"已连接的 Agent"_s)), u"3"_s);
    QCOMPARE(textOf(valueOf(view, u"待确认请求"_s)), u"1"_s);
    QCOMPARE(sectionHeaders(view).last(), u"待确认的连接请求"_s);
    const AgentAvatar *avatar = view.findChild<AgentAvatar *>();
    QVERIFY(avatar);
    QCOMPARE(avatar->handle(), u"zembro"_s);
    QCOMPARE(avatar->tileSize(), 72.0);

    // Only the route and the search change in the model; neither changes the profile.
    model.setRoute(NativeRoute::profile());
    QCOMPARE(textOf(valueOf(view, u"待确认请求"_s)), u"1"_s);

    view.resize(640, 620);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + u"/profile-preview.png"_s));
}

void ProfileTest::longFingerprints()
{
    const SelfInfo me{u"zembro"_s, longFingerprint};
    NativeChatModel model(me, {}, {}, {{u"varnet"_s, longFingerprint}});
    NativeProfileView view(AppState::_preview(), model, false);
    view.resize(400, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The own fingerprint wraps, stays whole and can be selected and copied.
    auto *own = qobject_cast<SelectableText *>(valueOf(view, u"公钥指纹"_s));
    QVERIFY(own);
    QVERIFY(own->isSelectable());
    QCOMPARE(own->text(), longFingerprint);
    QVERIFY2(own->height() > own->sizeHint().height(), "the long fingerprint is shown on more than one line");
    QVERIFY(own->width() < own->sizeHint().width());
    QVERIFY(view.grab().save(TestSupport::artifactsDir() + u"/profile-long-fingerprints.png"_s));
    own->select(0, static_cast<int>(longFingerprint.size()));
    QCOMPARE(own->selectedText(), longFingerprint);

    // A pending request's stays on one line with its middle left out.
    const MiddleElidedText *request = view.findChild<MiddleElidedText *>();
    QVERIFY(request);
    QCOMPARE(request->height(), request->sizeHint().height());
    const QString shown = request->shownText();
    QVERIFY2(shown.size() < longFingerprint.size(), qPrintable(shown));
    const qsizetype ellipsis = shown.indexOf(u'…');
    QVERIFY2(ellipsis > 0 && ellipsis < shown.size() - 1, qPrintable(shown));
    QVERIFY(longFingerprint.startsWith(shown.left(ellipsis)));
    QVERIFY(longFingerprint.endsWith(shown.mid(ellipsis + 1)));
}

QTEST_MAIN(ProfileTest)
#include "tst_profile.moc"
