/*
 * Replaces the drawing and geometry of scroll bars with a bare handle. A proxy style answers Qt's
 * questions about size and sub-control areas, and its painting asks the same geometry function for
 * the handle, so what is drawn and what can be grabbed stay in step. Anything that is not a scroll
 * bar goes on to the base style.
 */
#include "kit/internal/scroll_bar_style.h"

#include "kit/theme_tokens.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace kit::internal {
namespace {

constexpr int kExtent = 12;
constexpr int kMinimumHandle = 32;

class ScrollBarStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ScrollBarExtent)
            return kExtent;
        if (metric == PM_ScrollBarSliderMin)
            return kMinimumHandle;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Splits the bar's length into page area, handle and page area. With length 400, values 0 to
    // 600, page step 200 and position 300, the handle is 400 * 200 / 800 = 100 long and starts at
    // 150, which leaves 150 on either side.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl sub, const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRect r = bar->rect;
        const int length = horizontal ? r.width() : r.height();
        // 64-bit, because the difference of two ints, and the product with the length below, can
        // overflow an int.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        int handle = range + bar->pageStep > 0
                         ? int(length * qint64(bar->pageStep) / (range + bar->pageStep))
                         : length;
        // A long document would shrink the handle to almost nothing, so it is held at the minimum.
        // On a bar shorter than that the lower bound drops to the length, as std::clamp needs a
        // lower bound no greater than the upper.
        handle = std::clamp(handle, std::min(kMinimumHandle, length), length);
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - handle, bar->upsideDown);
        auto span = [&](int from, int size) {
            return horizontal ? QRect(r.left() + from, r.top(), size, r.height())
                              : QRect(r.left(), r.top() + from, r.width(), size);
        };
        switch (sub) {
        case SC_ScrollBarSlider:
            return span(start, handle);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + handle, length - start - handle);
        case SC_ScrollBarGroove:
            return r;
        // The arrow buttons end up here: an empty rectangle leaves them no area to be clicked.
        default:
            return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const ThemeTokens &t = tokens();
        const bool hovered = bar->state & State_MouseOver;
        // The full handle area, as wide as the bar; the visible stroke is thinner and centred in
        // it. Across a 12-pixel bar it covers 4.5 to 7.5, or 3 to 9 when hovered.
        QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        const qreal thickness = hovered ? 6 : 3;
        if (bar->orientation == Qt::Horizontal)
            handle = QRectF(handle.left() + 2, handle.center().y() - thickness / 2, handle.width() - 4, thickness);
        else
            handle = QRectF(handle.center().x() - thickness / 2, handle.top() + 2, thickness, handle.height() - 4);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hovered ? t.textSecondary : t.textDisabled);
        painter->drawRoundedRect(handle, thickness / 2, thickness / 2);
        painter->restore();
    }
};

void styleBar(QScrollBar *bar)
{
    // Each bar owns its style, so the style lives exactly as long as the bar.
    auto *style = new ScrollBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
    // Makes Qt repaint the bar when the mouse enters or leaves, which the change of thickness
    // relies on.
    bar->setAttribute(Qt::WA_Hover);
    bar->setAttribute(Qt::WA_TranslucentBackground);
    bar->setAutoFillBackground(false);
    // A background rule of an ancestor's style sheet (the page stack's "background:
    // transparent") would hand the bar to the style-sheet engine, which draws arrows and a
    // boxed handle instead of this style. With no background of its own the engine passes
    // the bar on to this style.
    bar->setStyleSheet(QStringLiteral("QScrollBar { background: none; }"));
}

} // namespace

void styleScrollBars(QAbstractScrollArea *area)
{
    styleBar(area->verticalScrollBar());
    styleBar(area->horizontalScrollBar());
}

} // namespace kit::internal
