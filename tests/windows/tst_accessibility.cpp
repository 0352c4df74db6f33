// What a screen reader finds over AT-SPI in the capsule card, the settings window and the preview
// window: window roles and titles, the accessible names of the controls and of everything that takes
// the focus, the texts themselves, and where Tab puts the focus.
#include "alerts/NotchOverlayView.h"
#include "alerts/NotchViewModel.h"
#include "platform/NotchPanel.h"
#include "settings/PreferencesWindowController.h"
#include "support/TestSupport.h"
#include "ui/Accessibility.h"
#include "windows/Native/NativePreviewWindowController.h"

#include <QApplication>
#include <QListView>
#include <QProcess>
#include <QTest>

#include <cstdlib>

namespace {

// One element as the walker printed it.
struct Element {
    int depth = 0;
    QString role;
    QString name;
    QString text;
    QStringList states;
};

QList<Element> parse(const QByteArray &output)
{
    QList<Element> elements;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 5)
            continue;
        const auto field = [&](int i) {
            return QString::fromUtf8(fields[i]).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        };
        elements.append({fields[0].toInt(), field(1), field(2), field(3), field(4).split(u' ', Qt::SkipEmptyParts)});
    }
    return elements;
}

// The elements under the window named `title` (the window itself first).
QList<Element> windowNamed(const QList<Element> &all, const QString &title)
{
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].name != title || all[i].depth != 1)
            continue;
        QList<Element> window{all[i]};
        // The list has to be in tree order, parents before children. With depths 1, 2, 3, 1 the
        // first window gets three elements, and the second 1 ends it.
        for (qsizetype j = i + 1; j < all.size() && all[j].depth > 1; ++j)
            window.append(all[j]);
        return window;
    }
    // An empty list means that no window has this title, so callers test for it before they call
    // first().
    return {};
}

bool hasName(const QList<Element> &elements, const QString &name)
{
    return std::any_of(elements.cbegin(), elements.cend(), [&](const Element &e) { return e.name == name; });
}

// A static text element whose text interface holds exactly `text`, named by it.
bool hasText(const QList<Element> &elements, const QString &text)
{
    return std::any_of(elements.cbegin(), elements.cend(), [&](const Element &e) {
        return e.text == text && e.name == text && e.role != QStringLiteral("filler");
    });
}

QString describe(const QList<Element> &elements)
{
    QStringList lines;
    for (const Element &e : elements)
        lines << QString(e.depth * 2, u' ') + e.role + QStringLiteral(" | ") + e.name + QStringLiteral(" | ") +
                     e.text.left(60) + QStringLiteral(" | ") + e.states.join(u' ');
    return lines.join(u'\n');
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenReaderReadsWhatIsShown();
};

void AccessibilityTest::screenReaderReadsWhatIsShown()
{
    NotchViewModel model;
    auto *card = new NotchOverlayView(&model);
    NotchPanel panel(card, card);
    NotchItem item;
    item.sender = QStringLiteral("bob");
    item.title = QStringLiteral("@bob");
    item.body = QStringLiteral("构建完成：全部 128 个测试通过。要我把变更推到 main 吗？");
    item.msgId = QStringLiteral("m-1");
    item.at = QDateTime::currentDateTime().addSecs(-180);
    model.setItem(item);
    model.setUnread(3);
    model.setState(NotchState::expanded);
    panel.resize(456, 400);
    panel.show();

    PreferencesWindowController preferences;
    preferences.window()->show();
    NativePreviewWindowController preview;
    preview.open();
    QVERIFY(QTest::qWaitForWindowExposed(preview.window()));
    QVERIFY(QTest::qWaitForWindowExposed(preferences.window()));
    // A keyboard user's way into the preview's thread.
    preview.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview.window()));
    auto *list = preview.window()->findChild<QListView *>();
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::qWait(300);

    QProcess walker;
    // Debian's own interpreter, the one python3-pyatspi installs into.
    walker.start(QStringLiteral("/usr/bin/python3"),
                 {TestSupport::sourceDir() + QStringLiteral("/tests/windows/atspi_walk.py"),
                  QCoreApplication::applicationName()});
    // The walker asks this process, which must keep answering while it walks.
    QTRY_COMPARE_WITH_TIMEOUT(walker.state(), QProcess::NotRunning, 60000);
    QVERIFY2(walker.exitCode() == 0, walker.readAllStandardError().constData());
    const QList<Element> all = parse(walker.readAllStandardOutput());

    const QList<Element> capsule = windowNamed(all, QStringLiteral("Quillmote 通知"));
    QVERIFY2(!capsule.isEmpty(), qPrintable(describe(all)));
    QCOMPARE(capsule.first().role, QStringLiteral("frame")); // AT-SPI's role for a top-level window
    QVERIFY2(hasText(capsule, item.body), qPrintable(describe(capsule)));
    QVERIFY2(
        std::any_of(capsule.cbegin(), capsule.cend(),
                    [](const Element &e) { return e.name.startsWith(QStringLiteral("@bob，")) && e.name.size() > 5; }),
        qPrintable(describe(capsule)));
    for (const QString &name :
         {QStringLiteral("关闭通知"), QStringLiteral("复制消息内容"), QStringLiteral("回复 @bob")})
        QVERIFY2(hasName(capsule, name), qPrintable(name));

    const QList<Element> settings = windowNamed(all, QStringLiteral("Quillmote 偏好设置"));
    QVERIFY2(!settings.isEmpty(), qPrintable(describe(all)));
    QCOMPARE(settings.first().role, QStringLiteral("frame"));
    for (const QString &name : {QStringLiteral("消息提示音"), QStringLiteral("好友身份通知 + 头像")})
        QVERIFY2(hasName(settings, name), qPrintable(name + u'\n' + describe(settings)));

    const QList<Element> sample = windowNamed(all, QStringLiteral("Quillmote — Native Preview"));
    QVERIFY2(!sample.isEmpty(), qPrintable(describe(all)));
    QCOMPARE(sample.first().role, QStringLiteral("frame"));
    QVERIFY(hasName(sample, QStringLiteral("搜索会话")));
    // Every element that can take the focus says what it is.
    for (const QList<Element> &window : {settings, sample}) {
        QVERIFY2(std::none_of(window.cbegin(), window.cend(),
                              [](const Element &e) {
                                  return e.states.contains(QStringLiteral("focusable")) && e.name.isEmpty();
                              }),
                 qPrintable(describe(window)));
    }
    // Tab from the list reached the open conversation's newest message, read as its text.
    const auto focused = std::find_if(sample.cbegin(), sample.cend(),
                                      [](const Element &e) { return e.states.contains(QStringLiteral("focused")); });
    QVERIFY2(focused != sample.cend() && focused->role == QStringLiteral("label") && !focused->text.isEmpty() &&
                 focused->name == focused->text,
             qPrintable(describe(sample)));
    QVERIFY2(focused->text.startsWith(QStringLiteral("👍 我的 Agent 会盯着")), qPrintable(focused->text));
    // The open conversation's newest bubble, its text readable as text.
    QVERIFY2(std::any_of(sample.cbegin(), sample.cend(),
                         [](const Element &e) {
                             return !e.text.isEmpty() && e.role != QStringLiteral("filler") && e.name == e.text;
                         }),
             qPrintable(describe(sample)));
}

// The launcher goes to the background, so the first status says only that the shell started it.
// The second command does the real waiting, up to 20 seconds for the bus name. If either fails,
// the program returns 1 without running the test.
int main(int argc, char **argv)
{
    // Assistive technology's own bus, before the application looks for it.
    if (std::system("/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &") != 0 ||
        std::system("gdbus wait --session --timeout 20 org.a11y.Bus") != 0)
        return 1;
    QApplication application(argc, argv);
    // Comes before the test object runs, so it is in place when the first window is built.
    Accessibility::install();
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
