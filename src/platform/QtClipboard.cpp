/*
 * Puts text on the clipboard with an extra entry that asks clipboard managers to treat it as a
 * secret.
 */
#include "platform/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

// The result has no parent: the caller owns it.
QMimeData *QtClipboard::concealedText(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

void QtClipboard::setConcealedText(const QString &text)
{
    // The clipboard takes ownership and drops whatever it held.
    QGuiApplication::clipboard()->setMimeData(concealedText(text), QClipboard::Clipboard);
}
