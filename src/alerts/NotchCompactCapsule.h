#pragma once

#include "alerts/NotchShape.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>

class AvatarAttention;
class LiveDot;
class NotchViewModel;

// The small capsule: notch wings around the camera notch, or a pill below the top edge; a click asks the
// model's owner to expand it. It follows the model at every change.
class NotchCompactCapsule final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotchCompactCapsule(NotchViewModel *model, QWidget *parent = nullptr);

    // Where each piece sits, in the capsule's coordinates; empty rectangles for pieces not shown.
    struct Layout {
        QSizeF size;
        QRectF leftWing;
        QRectF rightWing;
        QRectF avatar;
        QRectF line;
        QRectF queuedBadge;
        QRectF dot;
        QRectF unreadBadge;
    };
    Layout pieces() const;
    QPainterPath outline() const;
    double contentOpacity() const;

    QSize sizeHint() const override;
    const LiveDot &liveDot() const { return *m_dot; }
    const AvatarAttention &attention() const { return *m_attention; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void modelChanged();

    QPointer<NotchViewModel> m_model;
    LiveDot *m_dot;
    AvatarAttention *m_attention;
};
