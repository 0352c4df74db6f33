#pragma once

#include "alerts/AvatarAttention.h"
#include "alerts/LiveDot.h"
#include "alerts/NotchShape.h"
#include "alerts/NotchText.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QRectF>

class QTimer;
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
        QString queuedText;
        QRectF dot;
        QRectF unreadBadge;
        // The preview text of `line`.
        StyledText lineText;
    };
    // Laid out again when asked after a change of the model: once for many changes in a row, not at
    // each change nor at each paint.
    const Layout &pieces() const;
    QPainterPath outline() const;
    double contentOpacity() const;

    QSize sizeHint() const override;
    const LiveDot &liveDot() const { return m_dot; }
    const AvatarAttention &attention() const { return m_attention; }
    // The dot and the avatar move a few pixels a second: at 20 frames a second each frame moves them by
    // a quarter of a pixel at the most, and the idle capsule costs next to nothing.
    static constexpr int frameInterval = 50;
    static constexpr double avatarSize = 19;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Layout layOut() const;
    void modelChanged();
    void queuedChanged();
    void nameForAccessibility();
    // Repaints what the animations moved since the last frame: around the dot and the avatar, as far as
    // they paint now and painted before.
    void nextFrame();
    // How far from its centre the avatar paints at `phase` of its pulse.
    double avatarExtent(double phase) const;
    // Everything but the moving dot and avatar and the waiting count, drawn once per layout.
    const QPixmap &body();

    QPointer<NotchViewModel> m_model;
    LiveDot m_dot;
    AvatarAttention m_attention;
    QTimer *m_frames;
    mutable Layout m_layout;
    mutable bool m_layoutStale = true;
    QPixmap m_body;
    // How far from their centres the dot and the avatar may have left paint on screen.
    double m_dotCovered = LiveDot::reach;
    double m_avatarCovered = avatarSize / 2 + AvatarAttention::reach;
};
