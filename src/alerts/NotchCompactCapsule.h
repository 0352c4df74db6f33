#pragma once

#include "alerts/NotchShape.h"
#include "alerts/NotchPaint.h"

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
        // The preview text of `line`, shaped.
        NotchPaint::StyledLine lineText;
    };
    // Laid out again at each change of the model, not at each paint.
    const Layout &pieces() const { return m_layout; }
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
    Layout layOut() const;
    void modelChanged();
    // Repaints `piece` and `reach` around it, where an animation moved something.
    void repaintAround(const QRectF &piece, double reach);

    QPointer<NotchViewModel> m_model;
    LiveDot *m_dot;
    AvatarAttention *m_attention;
    Layout m_layout;
};
