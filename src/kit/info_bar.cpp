/*
 * Shows short notices over a parent widget and keeps those of one position from overlapping. The
 * static helpers lead to make, which builds a bar, gives it to the parent's stack for that
 * position and then shows it. Showing starts the fade-in and the timer; the timer leads to
 * fadeOut, which ends in close, as does a click on the close button. Closing emits closedSignal,
 * on which the stack drops the bar and moves the others up or down.
 */
#include "kit/info_bar.h"

#include "kit/fluent_icon.h"
#include "kit/follow_theme.h"
#include "kit/popup_recorder.h"
#include "kit/theme_tokens.h"
#include "frameless/title_bar.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace kit {
namespace {

constexpr int MARGIN = 24;  // from the parent's edges
constexpr int SPACING = 16; // between stacked bars
constexpr int FADE_MS = 200;

class CloseButton final : public QAbstractButton
{
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(32, 32);
        // Gives a repaint on enter and leave, so the hover fill drawn from underMouse() appears
        // and goes in time.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeTokens &t = tokens();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? t.subtleFillPressed : t.subtleFillHover);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
        }
        // The 12 px cross is centred in the 32 px button: 10 + 12 + 10.
        drawIcon(FluentIcon::CLOSE, &painter, QRectF(10, 10, 12, 12), t.text);
    }
};

// The bar's text. Wrapped, it also breaks inside a word too long for its line (a file name in a
// narrow bar), which QLabel would let run out of the bar.
class ContentLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // Lays the text out in a throwaway layout. It shares layOut with paintEvent, so the height
    // reserved for a width is the height painted at that width.
    int heightForWidth(int width) const override
    {
        if (!wordWrap())
            return QLabel::heightForWidth(width);
        QTextLayout layout;
        // Rounds up so that a fractional height does not clip the last line: 35.2 becomes 36.
        return int(std::ceil(layOut(layout, width)));
    }
    QSize sizeHint() const override
    {
        if (!wordWrap())
            return QLabel::sizeHint();
        // Prefers the text unwrapped; the spare pixel keeps rounding from forcing a wrap.
        const int width = fontMetrics().horizontalAdvance(text()) + 1;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        if (!wordWrap())
            return QLabel::minimumSizeHint();
        // A minimum of one average character lets the layout narrow the label freely; layOut can
        // then break inside words.
        return {fontMetrics().averageCharWidth(), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (!wordWrap()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        // A label's foreground role is WindowText by default, the palette colour that
        // followThemeText keeps up to date.
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout layout;
        layOut(layout, width());
        layout.draw(&painter, QPointF());
    }

private:
    // Lines of at most width pixels, breaking at word boundaries where it can; gives their height.
    qreal layOut(QTextLayout &layout, int width) const
    {
        // QTextLayout does not break lines at a newline but does at a line separator. The
        // replacement is made on a copy, so text() still returns the original.
        layout.setText(QString(text()).replace(u'\n', QChar::LineSeparator));
        layout.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        // createLine gives an invalid line once the text is used up. The width has to be set
        // first, since it decides how much text the line takes.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }
};

// The bars of one position over one parent, kept as a child of that parent.
class InfoBarStack final : public QObject
{
public:
    // Finds the parent's stack for this position or creates it. The position's number is part of
    // the name, and that name must stay unique among the parent's direct children. Searching
    // direct children only keeps a nested widget's stack from being picked up.
    static InfoBarStack *of(QWidget *parent, InfoBarPosition position)
    {
        const QString name = QStringLiteral("kit_infobar_stack_%1").arg(int(position));
        auto *stack = parent->findChild<InfoBarStack *>(name, Qt::FindDirectChildrenOnly);
        if (!stack) {
            stack = new InfoBarStack(parent, position);
            stack->setObjectName(name);
        }
        return stack;
    }

    void add(InfoBar *bar)
    {
        m_bars.append(bar);
        // Covers a bar deleted without being closed: its QPointer is null by then, and relayout
        // removes null entries.
        connect(bar, &QObject::destroyed, this, [this] { relayout(); });
        // A closing bar still exists at this point, so it has to be taken out by hand or it would
        // keep its place in the stack.
        connect(bar, &InfoBar::closedSignal, this, [this, bar] {
            m_bars.removeAll(bar);
            relayout();
        });
        relayout();
    }

protected:
    // Re-places the bars when the parent is resized; returning false lets the parent handle the
    // event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            relayout();
        return false;
    }

private:
    InfoBarStack(QWidget *parent, InfoBarPosition position) : QObject(parent), m_position(position)
    {
        parent->installEventFilter(this);
    }

    // Places the bars from the oldest, nearest the edge, to the newest. Sizes and places are
    // worked out afresh on each run, so a bar can widen again when the parent does.
    void relayout()
    {
        m_bars.removeAll(nullptr);
        auto *host = static_cast<QWidget *>(parent());
        const bool bottom = m_position == InfoBarPosition::BOTTOM || m_position == InfoBarPosition::BOTTOM_LEFT
                            || m_position == InfoBarPosition::BOTTOM_RIGHT;
        const bool corner = m_position == InfoBarPosition::TOP_LEFT || m_position == InfoBarPosition::TOP_RIGHT;
        // Only the top corners add the title bar: with one 48 px high, the first bar there starts
        // at 72 and not at 24.
        int offset = MARGIN + (corner ? titleBarHeight(host) : 0);
        for (InfoBar *bar : std::as_const(m_bars)) {
            // The limit must be set before adjustSize, which respects it. A parent 800 wide allows
            // 752; one 220 wide would allow 172, so the floor of 200 applies.
            bar->setMaximumWidth(std::max(200, host->width() - 2 * MARGIN));
            bar->adjustSize();
            int x = MARGIN;
            switch (m_position) {
            case InfoBarPosition::TOP:
            case InfoBarPosition::BOTTOM:
                x = (host->width() - bar->width()) / 2;
                break;
            case InfoBarPosition::TOP_RIGHT:
            case InfoBarPosition::BOTTOM_RIGHT:
                x = host->width() - bar->width() - MARGIN;
                break;
            default:
                break;
            }
            // With a parent 600 high and bars 50 high, bottom bars stand at 526 and 460, top bars
            // at 24 and 90.
            const int y = bottom ? host->height() - offset - bar->height() : offset;
            bar->move(x, y);
            offset += bar->height() + SPACING;
        }
    }

    // A frameless window's own title bar lies over its top edge, with the window's buttons
    // at the right and its title at the left: bars in the top corners stay below it.
    static int titleBarHeight(const QWidget *host)
    {
        // isVisibleTo also holds before the window itself is shown, so early bars are placed
        // right. QRect's bottom() is the last row inside, hence the added 1.
        const auto *bar = host->findChild<frameless::TitleBar *>(QString(), Qt::FindDirectChildrenOnly);
        return bar && bar->isVisibleTo(host) ? bar->geometry().bottom() + 1 : 0;
    }

    InfoBarPosition m_position;
    // In order of arrival, which is the stacking order. The stack does not own the bars; an entry
    // turns null when its bar is destroyed.
    QList<QPointer<InfoBar>> m_bars;
};

// INFORMATION leaves the switch for the shared return, which also serves a value outside the enum.
// With no default label, a compiler can warn about a kind left out.
QColor fillOf(InfoBarIcon icon)
{
    const ThemeTokens &t = tokens();
    switch (icon) {
    case InfoBarIcon::SUCCESS: return t.successFill;
    case InfoBarIcon::WARNING: return t.warningFill;
    case InfoBarIcon::ERROR: return t.errorFill;
    case InfoBarIcon::INFORMATION: break;
    }
    return t.infoFill;
}

// INFORMATION takes the accent colour here, so its glyph follows accent switches, while the other
// kinds use theme tokens.
QColor glyphOf(InfoBarIcon icon)
{
    const ThemeTokens &t = tokens();
    switch (icon) {
    case InfoBarIcon::SUCCESS: return t.successGlyph;
    case InfoBarIcon::WARNING: return t.warningGlyph;
    case InfoBarIcon::ERROR: return t.errorGlyph;
    case InfoBarIcon::INFORMATION: break;
    }
    return themeColor();
}

// The round glyph of a kind, 16 px across, centred on centre.
void drawGlyph(QPainter &painter, InfoBarIcon icon, const QPointF &centre)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyphOf(icon));
    painter.drawEllipse(centre, 8, 8);
    // The round cap matters: drawPoint with this pen gives a round dot 1.5 px across, used in the
    // WARNING and INFORMATION marks.
    QPen ink(tokens().textOnAccent, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(ink);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = centre;
    switch (icon) {
    case InfoBarIcon::SUCCESS: {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-3.5, 0.2));
        tick.lineTo(c + QPointF(-1, 2.7));
        tick.lineTo(c + QPointF(3.6, -2.4));
        painter.drawPath(tick);
        break;
    }
    case InfoBarIcon::ERROR:
        painter.drawLine(c + QPointF(-2.6, -2.6), c + QPointF(2.6, 2.6));
        painter.drawLine(c + QPointF(2.6, -2.6), c + QPointF(-2.6, 2.6));
        break;
    case InfoBarIcon::WARNING:
        painter.drawLine(c + QPointF(0, -3.8), c + QPointF(0, 0.8));
        painter.drawPoint(c + QPointF(0, 3.6));
        break;
    case InfoBarIcon::INFORMATION:
        // The WARNING mark turned upside down: the dot is above the stroke.
        painter.drawLine(c + QPointF(0, -0.8), c + QPointF(0, 3.8));
        painter.drawPoint(c + QPointF(0, -3.6));
        break;
    }
}

} // namespace

InfoBar::InfoBar(InfoBarIcon icon, const QString &title, const QString &content, Qt::Orientation orient,
                 bool isClosable, int duration, InfoBarPosition position, QWidget *parent)
    : QFrame(parent)
    , m_icon(icon)
    , m_orient(orient)
    , m_closable(isClosable)
    , m_duration(duration)
    , m_position(position)
    , m_titleLabel(new QLabel(title, this))
    , m_contentLabel(new ContentLabel(content, this))
{
    m_titleLabel->setFont(uiFont(14, QFont::DemiBold));
    m_contentLabel->setFont(uiFont(14));
    // A layout skips hidden widgets, so an empty title or text takes up no room.
    m_titleLabel->setVisible(!title.isEmpty());
    m_contentLabel->setVisible(!content.isEmpty());
    // Wrapping also switches ContentLabel to its own measuring and drawing; a horizontal bar keeps
    // QLabel's behaviour.
    m_contentLabel->setWordWrap(orient == Qt::Vertical);
    // Texts carry file names and captions; markup in them must show as written.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A wrapped text is drawn by its own layout, which shows no selection.
    m_contentLabel->setTextInteractionFlags(orient == Qt::Vertical ? Qt::NoTextInteraction
                                                                   : Qt::TextSelectableByMouse);

    auto *row = new QHBoxLayout(this);
    // The 44 px at the left are kept for the glyph, which is no widget: paintEvent draws it from x
    // = 14 to 30.
    row->setContentsMargins(44, 6, isClosable ? 7 : 16, 6);
    row->setSpacing(0);
    auto *text = new QBoxLayout(orient == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    text->setSpacing(orient == Qt::Horizontal ? 12 : 4);
    text->setContentsMargins(0, 8, 0, 8);
    text->addWidget(m_titleLabel, 0, Qt::AlignTop);
    text->addWidget(m_contentLabel, 1, Qt::AlignTop);
    row->addLayout(text, 1);
    if (isClosable) {
        auto *close = new CloseButton(this);
        row->addSpacing(12);
        row->addWidget(close, 0, Qt::AlignTop);
        // Closes at once, without the fade-out that the timer brings.
        connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    }

    followTheme(this);
    followThemeText(m_titleLabel);
    followThemeText(m_contentLabel);

    // Being in the constructor, this also reports bars built without the helpers. The recorder
    // receives the bar before it has been placed or shown.
    if (PopupRecorder *recorder = PopupRecorder::active())
        recorder->record(*this);
}

InfoBar *InfoBar::make(InfoBarIcon icon, const QString &title, const QString &content, QWidget *parent,
                       int duration, InfoBarPosition position, Qt::Orientation orient, bool isClosable)
{
    auto *bar = new InfoBar(icon, title, content, orient, isClosable, duration, position, parent);
    // Set only here, so a bar built directly through the constructor is not deleted by closing
    // unless its creator sets this too.
    bar->setAttribute(Qt::WA_DeleteOnClose);
    // Placed before it is shown, so it appears in its final spot. Without a parent or with NONE,
    // placing it is left to the caller.
    if (parent && position != InfoBarPosition::NONE)
        InfoBarStack::of(parent, position)->add(bar);
    bar->show();
    bar->raise();
    return bar;
}

InfoBar *InfoBar::info(const QString &title, const QString &content, QWidget *parent, int duration,
                       InfoBarPosition position, Qt::Orientation orient, bool isClosable)
{
    return make(InfoBarIcon::INFORMATION, title, content, parent, duration, position, orient, isClosable);
}

InfoBar *InfoBar::success(const QString &title, const QString &content, QWidget *parent, int duration,
                          InfoBarPosition position, Qt::Orientation orient, bool isClosable)
{
    return make(InfoBarIcon::SUCCESS, title, content, parent, duration, position, orient, isClosable);
}

InfoBar *InfoBar::warning(const QString &title, const QString &content, QWidget *parent, int duration,
                          InfoBarPosition position, Qt::Orientation orient, bool isClosable)
{
    return make(InfoBarIcon::WARNING, title, content, parent, duration, position, orient, isClosable);
}

InfoBar *InfoBar::error(const QString &title, const QString &content, QWidget *parent, int duration,
                        InfoBarPosition position, Qt::Orientation orient, bool isClosable)
{
    return make(InfoBarIcon::ERROR, title, content, parent, duration, position, orient, isClosable);
}

QString InfoBar::title() const
{
    return m_titleLabel->text();
}

QString InfoBar::content() const
{
    return m_contentLabel->text();
}

void InfoBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    auto *effect = new QGraphicsOpacityEffect(this);
    // The widget takes ownership of the effect and deletes the one it had before.
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(FADE_MS);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Drawn without the effect once opaque: text stays sharp.
    connect(fade, &QAbstractAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // The time counts from the show and includes the fade-in: the default 1000 ms gives 200 ms
    // fading in, 800 ms opaque and then a 200 ms fade-out. Zero starts fading out as soon as the
    // event loop runs. The timer is dropped if the bar is destroyed first.
    if (m_duration >= 0)
        QTimer::singleShot(m_duration, this, &InfoBar::fadeOut);
}

void InfoBar::fadeOut()
{
    // A second call would start again from full opacity, so it is ignored once a fade-out has
    // begun.
    if (m_fading)
        return;
    m_fading = true;
    auto *effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(FADE_MS);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Ends in close() rather than hide(), so closeEvent runs, the stack is told, and a bar from
    // make deletes itself.
    connect(fade, &QAbstractAnimation::finished, this, &QWidget::close);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void InfoBar::closeEvent(QCloseEvent *event)
{
    // Emitted while the bar is still intact, so a directly connected receiver can read its title
    // and content.
    emit closedSignal();
    QFrame::closeEvent(event);
}

// The glyph's height adds the row's top margin of 6, the text's margin of 8 and half a title line:
// a 20 px line centres it at y = 24. Changing those margins in the constructor means changing them
// here.
void InfoBar::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(t.controlBorder, 1));
    painter.setBrush(fillOf(m_icon));
    // The half-pixel inset puts the 1 px border on pixel centres and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // Level with the first line of text.
    drawGlyph(painter, m_icon, QPointF(22, 6 + 8 + m_titleLabel->fontMetrics().height() / 2.0));
}

} // namespace kit
