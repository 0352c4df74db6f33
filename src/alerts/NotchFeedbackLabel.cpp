/*
 * Shows a short text whose opacity is driven by a tween: each new value repaints the label, and
 * settling at zero hides it. shownChanged() is emitted only when the label appears or disappears,
 * not when one text replaces another.
 */
#include "alerts/NotchFeedbackLabel.h"

#include "alerts/NotchTween.h"
#include "app/DesignSystem.h"
#include "ui/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <optional>

namespace {

QFont feedbackFont()
{
    return Fonts::monospace(11, QFont::Medium);
}

} // namespace

NotchFeedbackLabel::NotchFeedbackLabel(QWidget *parent)
    : QWidget(parent)
    , m_opacity(new NotchTween(0, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
    connect(m_opacity, &NotchTween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_opacity, &NotchTween::settled, this, [this] {
        // A fade-in settles too, hence the check of the target. A text set during a fade-out moves
        // the target back to 1, so the label stays.
        if (m_opacity->target() == 0 && !isHidden()) {
            hide();
            Q_EMIT shownChanged();
        }
    });
}

void NotchFeedbackLabel::setFeedback(const std::optional<QString> &text, const NotchAnimation &animation)
{
    if (text) {
        m_text = *text;
        setAccessibleName(m_text);
        updateGeometry();
        const bool wasHidden = isHidden();
        show();
        if (wasHidden)
            Q_EMIT shownChanged();
        m_opacity->animateTo(1, animation);
    } else {
        // m_text is kept, so the old text remains drawn while it fades.
        m_opacity->animateTo(0, animation);
    }
    update();
}

double NotchFeedbackLabel::opacity() const
{
    return m_opacity->value();
}

QSize NotchFeedbackLabel::sizeHint() const
{
    const QFontMetricsF metrics(feedbackFont());
    // Rounded up so that a fractional width is not cut: 41.2 becomes 42.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize NotchFeedbackLabel::minimumSizeHint() const
{
    return sizeHint();
}

void NotchFeedbackLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity->value());
    painter.setFont(feedbackFont());
    painter.setPen(DS::green());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight, m_text);
}
