// The capsule's desktop pieces that need no display: the clipboard and the arrival sound.
#include "platform/DesktopPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTemporaryFile>
#include <QTest>

#include <dlfcn.h>
#include <unistd.h>

class NotchPlatformTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clipboardHoldsTheTextMarkedSecret();
    // Before any other test plays a sound.
    void soundLibraryLoadsWithTheFirstSound();
    void soundWithoutASoundCardIsSilentOnStandardError();
};

void NotchPlatformTest::clipboardHoldsTheTextMarkedSecret()
{
    const auto clipboard = DesktopPlatform::clipboard();
    clipboard->setConcealedText(QStringLiteral("first"));
    clipboard->setConcealedText(QStringLiteral("git push — 推送"));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->formats(), (QStringList{QStringLiteral("text/plain"), QStringLiteral("x-kde-passwordManagerHint")}));
    QCOMPARE(data->text(), QStringLiteral("git push — 推送"));
    QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
}

void NotchPlatformTest::soundLibraryLoadsWithTheFirstSound()
{
    const auto loaded = [] {
        void *library = dlopen("libcanberra.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (library)
            dlclose(library);
        return library != nullptr;
    };
    // Most runs of the program play no sound: the library and its codecs stay out of the process.
    QVERIFY(!loaded());
    {
        const auto sound = DesktopPlatform::messageArrivalSound();
        QVERIFY(!loaded());
        sound->play();
    }
    QVERIFY(loaded());
}

void NotchPlatformTest::soundWithoutASoundCardIsSilentOnStandardError()
{
    // Standard error is the log here; the audio library must not write to it.
    QTemporaryFile captured;
    QVERIFY(captured.open());
    const int savedError = ::dup(STDERR_FILENO);
    QVERIFY(savedError >= 0);
    ::dup2(captured.handle(), STDERR_FILENO);
    {
        // The inner scope destroys the sound before descriptor 2 is restored, so output from its
        // teardown is captured as well.
        const auto sound = DesktopPlatform::messageArrivalSound();
        sound->play();
        sound->play();
    }
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    // A second handle starts reading at offset zero, while the captured one shares its position
    // with the redirected descriptor.
    QFile written(captured.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY2(text.isEmpty(), text.constData());
}

QTEST_MAIN(NotchPlatformTest)
#include "tst_notch_platform.moc"
