#pragma once

#include "alerts/NotchAnimation.h"
#include "platform/FloatingPanel.h"

#include <QPainterPath>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QWidget>

#include <optional>

class NotchCompactCapsule;
class NotchExpandedCard;
class NotchTween;
class NotchViewModel;
class QGraphicsOpacityEffect;

// The capsule's root view, the whole content of its panel: nothing, the compact capsule or the expanded
// card, 28 px from the panel's left, right and bottom edges. It slides them in from the top and fades,
// cross-fades between them, and reports the pointer, its measured size and clicks through the model.
class NotchOverlayView final : public QWidget, public ShapedContent {
    Q_OBJECT
public:
    explicit NotchOverlayView(NotchViewModel *model, QWidget *parent = nullptr);
    ~NotchOverlayView() override;

    static constexpr int margin = 28;

    enum class Content { none, compact, expanded };
    // What the model asks to show now (the outgoing view may still be fading).
    Content content() const { return m_content; }
    // The size of the content with its margins, as reported through onContentSize.
    QSizeF contentSize() const;
    // Reports the size at the next layout pass even when it is the one reported last: the panel was just
    // sized from an estimate.
    void remeasure();

    NotchCompactCapsule *capsule() const { return m_capsule.widget; }
    NotchExpandedCard *card() const { return m_card.widget; }
    double capsuleOpacity() const;
    double cardOpacity() const;

    QSize sizeHint() const override;

    // The outlines of the capsule and the card where they are drawn now.
    QPainterPath visibleShape() const override;
    void setShapeObserver(std::function<void()> changed) override;
    void setShadowsVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    template<typename View>
    struct Layer {
        View *widget = nullptr;
        QGraphicsOpacityEffect *effect = nullptr;
        NotchTween *opacity = nullptr;
        NotchTween *offset = nullptr;
        // The outline where it was last placed, in this view's coordinates.
        QPainterPath placed;
    };
    template<typename View>
    void setUpLayer(Layer<View> &layer, View *widget);
    template<typename View>
    void showLayer(Layer<View> &layer, bool slide, const NotchAnimation &animation);
    template<typename View>
    void hideLayer(Layer<View> &layer, bool slide, const NotchAnimation &animation);
    template<typename View>
    void placeLayer(Layer<View> &layer);
    // Repaints the shadows and tells the panel that the shape changed.
    void shapeChanged();
    template<typename View>
    void paintShadow(QPainter &painter, const Layer<View> &layer, double alpha, double radius, double dy,
                     const QRegion &within) const;

    Content wantedContent() const;
    // Shows what the model asks for (the capsule, the card or nothing), animated as `animation` says.
    void switchContent(const NotchAnimation &animation);
    // Places the views, updates the geometry and reports the size at the next layout pass.
    void contentChanged();
    void layOut();
    void reportSize();

    QPointer<NotchViewModel> m_model;
    Layer<NotchCompactCapsule> m_capsule;
    Layer<NotchExpandedCard> m_card;
    Content m_content = Content::none;
    std::optional<QSizeF> m_reportedSize;
    std::optional<QSize> m_hintedSize;
    bool m_layoutPending = false;
    bool m_shadowsVisible = true;
    std::function<void()> m_shapeChanged;
};
