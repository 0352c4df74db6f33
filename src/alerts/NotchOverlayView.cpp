/*
 * Turns model signals into two animated child layers and the shadows painted beneath them. A state
 * or item signal picks the wanted content and starts the tweens of the outgoing and incoming
 * layers; other signals ask only for a new layout. Both routes end in one deferred pass that
 * places the layers, then updates the size hint, then reports the size. Tween ticks bypass that
 * pass: opacity goes to the layer's effect and offset moves its widget, and a changed outline is
 * passed to the shape observer.
 */
#include "alerts/NotchOverlayView.h"

#include "alerts/NotchCompactCapsule.h"
#include "alerts/NotchExpandedCard.h"
#include "alerts/NotchPaint.h"
#include "alerts/NotchTween.h"
#include "alerts/NotchViewModel.h"
#include "common/Scheduler.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>

#include <chrono>
#include <cmath>

// The card is created after the capsule, so it stacks above it while the two cross-fade. The last
// call picks up whatever the model already holds, since its signals tell only of later changes.
NotchOverlayView::NotchOverlayView(NotchViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setUpLayer(m_capsule, new NotchCompactCapsule(model, this));
    setUpLayer(m_card, new NotchExpandedCard(model, this));
    connect(m_capsule.widget, &QAbstractButton::clicked, this, [this] {
        if (m_model && m_model->onAction)
            m_model->onAction(NotchAction::Kind::expand);
    });

    connect(model, &NotchViewModel::stateChanged, this, [this] { switchContent(m_model->animation()); });
    connect(model, &NotchViewModel::itemChanged, this, [this] { switchContent(m_model->animation()); });
    // These changes can alter a view's size or look but not which view is wanted, so they need a
    // layout and no animation.
    for (auto signal :
         {&NotchViewModel::unreadChanged, &NotchViewModel::queuedChanged, &NotchViewModel::isPulseChanged,
          &NotchViewModel::hasNotchChanged, &NotchViewModel::notchWidthChanged, &NotchViewModel::notchHeightChanged,
          &NotchViewModel::feedbackChanged, &NotchViewModel::replyVisibleChanged})
        connect(model, signal, this, &NotchOverlayView::contentChanged);
    switchContent(NotchAnimation());
}

NotchOverlayView::~NotchOverlayView() = default;

// The margin counts twice across but once down, because the content touches the top edge: a 200 by
// 40 capsule gives 256 by 68.
QSizeF NotchOverlayView::contentSize() const
{
    QSize size;
    switch (m_content) {
    case Content::none:
        return {};
    case Content::compact:
        size = m_capsule.widget->sizeHint();
        break;
    case Content::expanded:
        size = m_card.widget->sizeHint();
        break;
    }
    return QSizeF(size.width() + 2 * margin, size.height() + margin);
}

// A hidden layer counts as 0 whatever its tween holds.
double NotchOverlayView::capsuleOpacity() const
{
    return m_capsule.widget->isHidden() ? 0 : m_capsule.opacity->value();
}

double NotchOverlayView::cardOpacity() const
{
    return m_card.widget->isHidden() ? 0 : m_card.opacity->value();
}

QSize NotchOverlayView::sizeHint() const
{
    return contentSize().toSize();
}

// A layer starts hidden and transparent. The widget owns the effect and this view owns the tweens;
// `layer` must be a member of the view, because the offset handler keeps a reference to it.
template<typename View>
void NotchOverlayView::setUpLayer(Layer<View> &layer, View *widget)
{
    layer.widget = widget;
    layer.effect = new QGraphicsOpacityEffect(widget);
    layer.effect->setOpacity(0);
    widget->setGraphicsEffect(layer.effect);
    widget->hide();
    layer.opacity = new NotchTween(0, this);
    layer.offset = new NotchTween(0, this);
    QGraphicsOpacityEffect *effect = layer.effect;
    NotchTween *opacity = layer.opacity;
    connect(opacity, &NotchTween::valueChanged, this, [this, effect, opacity] {
        // At full opacity the view paints directly, without the effect's offscreen pass.
        effect->setOpacity(opacity->value());
        effect->setEnabled(opacity->value() < 1);
        update();
    });
    // Only a fade that ends at 0 hides the widget; one turned back towards 1 settles with the
    // widget still shown. Hiding takes its outline out of visibleShape, so the observer has to
    // hear of it.
    connect(opacity, &NotchTween::settled, this, [this, widget, opacity] {
        if (opacity->target() == 0) {
            widget->hide();
            shapeChanged();
        }
    });
    connect(layer.offset, &NotchTween::valueChanged, this, [this, &layer] { placeLayer(layer); });
}

template<typename View>
void NotchOverlayView::showLayer(Layer<View> &layer, bool slide, const NotchAnimation &animation)
{
    // Read before show(), which would make the first test true. A layer caught in mid-fade counts
    // as shown and carries on from its current offset instead of jumping back to the top.
    const bool wasShown = !layer.widget->isHidden() && layer.opacity->value() > 0;
    layer.widget->show();
    // The start lies wholly above the view: a 40 px high capsule begins at -68, its bottom edge 28
    // px over the top.
    if (slide && !wasShown)
        layer.offset->animateTo(-(layer.widget->sizeHint().height() + margin), NotchAnimation());
    placeLayer(layer);
    // placeLayer stays silent when the outline is where it was last placed, yet a layer that was
    // hidden now adds to the shape.
    if (!wasShown)
        shapeChanged();
    layer.offset->animateTo(0, animation);
    layer.opacity->animateTo(1, animation);
}

// Returns at once with the widget still visible; the settled handler from setUpLayer hides it when
// the fade is over. Without `slide` the layer fades where it is.
template<typename View>
void NotchOverlayView::hideLayer(Layer<View> &layer, bool slide, const NotchAnimation &animation)
{
    if (slide)
        layer.offset->animateTo(-(layer.widget->sizeHint().height() + margin), animation);
    layer.opacity->animateTo(0, animation);
}

template<typename View>
void NotchOverlayView::placeLayer(Layer<View> &layer)
{
    const QSize size = layer.widget->sizeHint();
    // Centred across the view: a 200 px capsule in a 256 px view lands at x = 28.
    const int x = static_cast<int>(std::lround((width() - size.width()) / 2.0));
    const int y = static_cast<int>(std::lround(layer.offset->value()));
    layer.widget->setGeometry(x, y, size.width(), size.height());
    // A view that neither moved nor changed its outline leaves the shadows and the shape as they are: a
    // burst lays the views out at every pass and mostly changes a count.
    QPainterPath outline = layer.widget->outline().translated(layer.widget->pos());
    if (outline == layer.placed)
        return;
    layer.placed = std::move(outline);
    shapeChanged();
}

void NotchOverlayView::shapeChanged()
{
    update();
    if (m_shapeChanged)
        m_shapeChanged();
}

template<typename View>
void NotchOverlayView::paintShadow(QPainter &painter, const Layer<View> &layer, double alpha, double radius, double dy,
                                   const QRegion &within) const
{
    if (layer.widget->isHidden())
        return;
    QColor color = Qt::black;
    // The shadow fades with its layer: 0.45 at half opacity is painted at 0.225.
    color.setAlphaF(std::clamp(alpha * layer.opacity->value(), 0.0, 1.0));
    NotchPaint::drawShadow(painter, layer.widget->outline().translated(layer.widget->pos()), color, radius,
                           QPointF(0, dy), within);
}

// During a cross-fade both outlines are in the result, since the outgoing widget is hidden only
// after its fade.
QPainterPath NotchOverlayView::visibleShape() const
{
    QPainterPath shape;
    if (!m_capsule.widget->isHidden())
        shape.addPath(m_capsule.widget->outline().translated(m_capsule.widget->pos()));
    if (!m_card.widget->isHidden())
        shape.addPath(m_card.widget->outline().translated(m_card.widget->pos()));
    return shape;
}

void NotchOverlayView::setShapeObserver(std::function<void()> changed)
{
    m_shapeChanged = std::move(changed);
}

void NotchOverlayView::setShadowsVisible(bool visible)
{
    if (m_shadowsVisible == visible)
        return;
    m_shadowsVisible = visible;
    update();
}

void NotchOverlayView::paintEvent(QPaintEvent *event)
{
    if (!m_shadowsVisible)
        return;
    QPainter painter(this);
    // The capsule's shadow also follows its own content opacity. Both shadows are limited to the
    // region being repainted.
    paintShadow(painter, m_capsule, 0.35 * m_capsule.widget->contentOpacity(), 12, 5, event->region());
    paintShadow(painter, m_card, 0.45, 18, 8, event->region());
}

void NotchOverlayView::resizeEvent(QResizeEvent *event)
{
    // The horizontal position depends on this view's width, so each resize places both layers
    // again.
    placeLayer(m_capsule);
    placeLayer(m_card);
    QWidget::resizeEvent(event);
}

void NotchOverlayView::enterEvent(QEnterEvent *event)
{
    if (m_content != Content::none && m_model && m_model->onHoverChange)
        m_model->onHoverChange(true);
    QWidget::enterEvent(event);
}

void NotchOverlayView::leaveEvent(QEvent *event)
{
    if (m_content != Content::none && m_model && m_model->onHoverChange)
        m_model->onHoverChange(false);
    QWidget::leaveEvent(event);
}

// The model is held by a QPointer, so a destroyed one reads as null and gives no content.
NotchOverlayView::Content NotchOverlayView::wantedContent() const
{
    if (!m_model || !m_model->item() || m_model->state() == NotchState::hidden)
        return Content::none;
    return m_model->state() == NotchState::expanded ? Content::expanded : Content::compact;
}

void NotchOverlayView::switchContent(const NotchAnimation &animation)
{
    const Content wanted = wantedContent();
    const Content old = m_content;
    if (wanted != old) {
        m_content = wanted;
        // Sliding is for appearing from nothing or leaving to nothing; a change between capsule
        // and card asks for a fade alone.
        const bool slide = old == Content::none || wanted == Content::none;
        if (old == Content::compact)
            hideLayer(m_capsule, slide, animation);
        if (old == Content::expanded)
            hideLayer(m_card, slide, animation);
        if (wanted == Content::compact)
            showLayer(m_capsule, slide, animation);
        if (wanted == Content::expanded)
            showLayer(m_card, slide, animation);
        // The next content is then reported even if it has the size of the last one.
        if (wanted == Content::none)
            m_reportedSize.reset();
    }
    contentChanged();
}

void NotchOverlayView::contentChanged()
{
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    // A burst of messages changes the model many times in one pass: the views are placed, the shape
    // recomputed and the size reported once for all of them, as the panel would see them anyway.
    Scheduler::main().schedule(
        std::chrono::milliseconds(0), [this] { layOut(); }, this);
}

void NotchOverlayView::layOut()
{
    // Cleared first, so a change made while this pass runs can schedule another.
    m_layoutPending = false;
    placeLayer(m_capsule);
    placeLayer(m_card);
    // The size hint is the content's size: the layout around the view hears of it only when it changes.
    if (const QSize hint = sizeHint(); hint != m_hintedSize) {
        // Stored before updateGeometry, so a nested pass finds the hint already current.
        m_hintedSize = hint;
        updateGeometry();
    }
    reportSize();
}

// Forgetting the hinted size as well makes the next pass call updateGeometry again.
void NotchOverlayView::remeasure()
{
    m_reportedSize.reset();
    m_hintedSize.reset();
    contentChanged();
}

void NotchOverlayView::reportSize()
{
    if (m_content == Content::none)
        return;
    const QSizeF size = contentSize();
    if (m_reportedSize == size)
        return;
    // Recorded before the callback, which may lead back here: the same size then stops at the
    // check above.
    m_reportedSize = size;
    if (m_model && m_model->onContentSize)
        m_model->onContentSize(size);
}
