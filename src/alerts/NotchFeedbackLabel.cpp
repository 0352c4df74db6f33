/*
 * Shows a short text that fades in and out. setFeedback() sets the text and starts the fade; the
 * tween repaints the label as its value changes and, once a fade-out has settled, the label hides.
 * roomChanged() goes out when the label appears, disappears or gets another text, so that the row
 * around it can be divided anew.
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
        // A fade-in settles too, so the target tells whether the label is to be hidden.
        if (m_opacity->target() == 0 && !isHidden()) {
            hide();
            Q_EMIT roomChanged();
        }
    });
}

void NotchFeedbackLabel::setFeedback(const std::optional<QString> &text, const NotchAnimation &animation)
{
    if (text) {
        // Decided before m_text is overwritten and the label shown; afterwards both tests would be
        // false.
        const bool needsRoom = isHidden() || *text != m_text;
        m_text = *text;
        setAccessibleName(m_text);
        updateGeometry();
        show();
        // Sent after show(), because the card leaves a hidden label out when it divides the row.
        if (needsRoom)
            Q_EMIT roomChanged();
        m_opacity->animateTo(1, animation);
    } else {
        // m_text is kept, so there is still a text to paint while it fades.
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
    // Rounded up: a text 52.3 wide in a label of 52 would lose its end to the ellipsis.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize NotchFeedbackLabel::minimumSizeHint() const
{
    // A crowded row may cut the text down to its ellipsis.
    const QFontMetricsF metrics(feedbackFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("\u2026")))), sizeHint().height()};
}

QString NotchFeedbackLabel::shownText() const
{
    return QFontMetricsF(feedbackFont()).elidedText(m_text, Qt::ElideRight, width());
}

void NotchFeedbackLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity->value());
    painter.setFont(feedbackFont());
    painter.setPen(DS::green());
    // Left-aligned: a text wider than the label loses its end, never its start.
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}
