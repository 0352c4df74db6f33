#include "intents/ConfirmationDialog.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

QCoro::Task<bool> ConfirmationDialog::confirm(ConfirmationActionName kind, QString text, std::stop_token askerGone)
{
    const QPointer<QMessageBox> box = new QMessageBox();
    box->setWindowTitle(QStringLiteral("Quillmote"));
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setIcon(QMessageBox::Question);
    // Asked from a command line or a launcher, the question must not hide behind other windows.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton *const confirming = box->addButton(Confirmation::confirmingButtonText(kind), QMessageBox::AcceptRole);
    QPushButton *const cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box->setDefaultButton(confirming);
    box->setEscapeButton(cancel);

    box->show();
    box->raise();
    box->activateWindow();
    // Queued: the dialog finishes from the event loop, not inside whatever asked the stop.
    const std::stop_callback closeWhenAskerGone(askerGone, [box] {
        if (box)
            QMetaObject::invokeMethod(box.data(), &QDialog::reject, Qt::QueuedConnection);
    });
    co_await qCoro(box.data(), &QMessageBox::finished);
    if (!box)
        co_return false;
    const bool confirmed = box->clickedButton() == confirming;
    box->deleteLater();
    co_return confirmed;
}
