/*
 * Puts text on the clipboard as MIME data that holds both the plain text and a hint marking it as
 * secret.
 */
#include "platform/DesktopClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

std::unique_ptr<Clipboard> Clipboard::makeDesktop()
{
    return std::make_unique<DesktopClipboard>();
}

QMimeData *DesktopClipboard::concealedText(const QString &text)
{
    // Has no parent, so it leaks unless the caller hands it on.
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

void DesktopClipboard::setConcealedText(const QString &text)
{
    // The clipboard takes ownership and drops whatever it held.
    QGuiApplication::clipboard()->setMimeData(concealedText(text), QClipboard::Clipboard);
}
