/*
 * Builds a one-row reply dialog that hands its text over through a signal and then closes itself.
 */
#include "alerts/BannerReplyWindow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

BannerReplyWindow::BannerReplyWindow(const QString &bannerTitle, QWidget *parent)
    : QDialog(parent)
    , m_field(new QLineEdit(this))
    , m_send(new QPushButton(QStringLiteral("发送"), this))
{
    setWindowTitle(QStringLiteral("回复") + u' ' + bannerTitle);
    // Accepting or rejecting the dialog also deletes it, so a pointer to it must not be used after
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    m_field->setPlaceholderText(QStringLiteral("输入回复…"));
    m_field->setMinimumWidth(320);
    m_send->setDefault(true);

    auto *row = new QHBoxLayout(this);
    row->addWidget(m_field, 1);
    row->addWidget(m_send);

    // Return in the field presses the default button; Escape rejects the dialog, which closes it.
    connect(m_send, &QPushButton::clicked, this, [this] {
        // Sent even when the field is empty.
        Q_EMIT submitted(m_field->text());
        accept();
    });
}
