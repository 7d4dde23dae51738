/*
 * Builds a side pane with top, scrolling and bottom sections that switches between a compact and
 * an expanded width. Items are registered under a route key, and a click first selects the item
 * and then runs its callback. One map serves lookup and selection, while a wider list, which also
 * holds the menu button and the separators, serves compacting. The expanded flag changes at the
 * start of a switch, and the width animation follows it.
 */
#include "kit/navigation_panel.h"

#include "kit/fluent_icon.h"
#include "kit/navigation_push_button.h"
#include "kit/navigation_separator.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kit {

NavigationPanel::NavigationPanel(QWidget *parent)
    : QFrame(parent)
    , m_menuButton(new NavigationPushButton(icon(FluentIcon::MENU), QString(), false, this))
    , m_topLayout(new QVBoxLayout)
    , m_scrollLayout(new QVBoxLayout)
    , m_bottomLayout(new QVBoxLayout)
    , m_scrollArea(new QScrollArea(this))
    , m_widthAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("NavigationPanel"));
    setFixedWidth(COMPACT_PANE_WIDTH);

    auto *scrollWidget = new QWidget;
    scrollWidget->setLayout(m_scrollLayout);
    m_scrollArea->setWidget(scrollWidget);
    // setWidget turns the fill on; the pane shows the window behind it.
    scrollWidget->setAutoFillBackground(false);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->viewport()->setAutoFillBackground(false);

    for (QVBoxLayout *section : {m_topLayout, m_scrollLayout, m_bottomLayout}) {
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(4);
        section->setAlignment(Qt::AlignTop);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 5, 4, 5);
    column->setSpacing(4);
    column->addWidget(m_menuButton, 0, Qt::AlignLeft);
    column->addLayout(m_topLayout);
    // The scrolling section alone has a stretch factor, so it takes the spare height and pushes
    // the bottom section down to the edge.
    column->addWidget(m_scrollArea, 1);
    column->addLayout(m_bottomLayout);
    // Listed for compacting but not in m_items, so the menu button has no route key and cannot
    // become the current item.
    m_all.append(m_menuButton);

    connect(m_menuButton, &NavigationWidget::clicked, this, &NavigationPanel::toggle);

    m_widthAnimation->setDuration(150);
    m_widthAnimation->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &width) { setFixedWidth(width.toInt()); });
    // Both directions share this animation, so the flag tells which one has ended. Items turn
    // compact only once the pane is narrow, which keeps their expanded form during the slide.
    connect(m_widthAnimation, &QAbstractAnimation::finished, this, [this] {
        if (!m_expanded)
            setItemsCompacted(true);
    });
}

QVBoxLayout *NavigationPanel::layoutOf(NavigationItemPosition position) const
{
    switch (position) {
    case NavigationItemPosition::SCROLL:
        return m_scrollLayout;
    case NavigationItemPosition::BOTTOM:
        return m_bottomLayout;
    case NavigationItemPosition::TOP:
        break;
    }
    return m_topLayout;
}

// The widget takes on the present mode before it is shown, so items added to an expanded pane
// start out expanded.
void NavigationPanel::insertWidget(NavigationWidget *widget, NavigationItemPosition position)
{
    widget->setCompacted(!m_expanded);
    layoutOf(position)->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignTop);
    widget->show();
    m_all.append(widget);
}

// Returns null when addWidget refuses the key; the new button has been deleted by then.
NavigationPushButton *NavigationPanel::addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                               std::function<void()> onClick, bool selectable,
                                               NavigationItemPosition position)
{
    auto *button = new NavigationPushButton(icon, text, selectable, this);
    return addWidget(routeKey, button, std::move(onClick), position) ? button : nullptr;
}

// Takes ownership in every case: with an empty or already used key the widget is deleted, and the
// caller must not touch it after false.
bool NavigationPanel::addWidget(const QString &routeKey, NavigationWidget *widget, std::function<void()> onClick,
                                NavigationItemPosition position)
{
    if (routeKey.isEmpty() || m_items.contains(routeKey)) {
        delete widget;
        return false;
    }
    widget->setParent(this);
    // routeKeys reads this property back to turn a section's widgets into keys.
    widget->setProperty("routeKey", routeKey);
    m_items.insert(routeKey, widget);
    // The selection changes before the callback runs, so the callback already finds this item
    // current. An item that is not selectable just runs its callback.
    connect(widget, &NavigationWidget::clicked, this, [this, routeKey, widget, onClick = std::move(onClick)] {
        if (widget->isSelectable())
            setCurrentItem(routeKey);
        if (onClick)
            onClick();
    });
    insertWidget(widget, position);
    return true;
}

void NavigationPanel::addSeparator(NavigationItemPosition position)
{
    insertWidget(new NavigationSeparator(this), position);
}

NavigationWidget *NavigationPanel::widget(const QString &routeKey) const
{
    return m_items.value(routeKey);
}

// Walks the layout rather than m_items, which gives the order on screen; separators are included.
QList<NavigationWidget *> NavigationPanel::sectionWidgets(NavigationItemPosition position) const
{
    QList<NavigationWidget *> widgets;
    QVBoxLayout *section = layoutOf(position);
    for (int i = 0; i < section->count(); ++i)
        if (auto *w = qobject_cast<NavigationWidget *>(section->itemAt(i)->widget()))
            widgets.append(w);
    return widgets;
}

QStringList NavigationPanel::routeKeys(NavigationItemPosition position) const
{
    QStringList keys;
    for (NavigationWidget *w : sectionWidgets(position))
        if (!qobject_cast<NavigationSeparator *>(w))
            keys.append(w->property("routeKey").toString());
    return keys;
}

// An unknown or unselectable key leaves the present selection alone. Setting the item from code
// does not run its click callback.
void NavigationPanel::setCurrentItem(const QString &routeKey)
{
    NavigationWidget *target = widget(routeKey);
    if (!target || !target->isSelectable())
        return;
    m_current = routeKey;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.value())
            it.value()->setSelected(it.key() == routeKey);
}

void NavigationPanel::setItemsCompacted(bool compacted)
{
    for (NavigationWidget *w : std::as_const(m_all))
        if (w)
            w->setCompacted(compacted);
}

void NavigationPanel::expand(bool animated)
{
    if (m_expanded)
        return;
    m_expanded = true;
    // Items expand before the pane widens, the reverse of collapsing, where they shrink last.
    setItemsCompacted(false);
    m_widthAnimation->stop();
    if (animated) {
        // Starts from the width of the moment: if a collapse is interrupted halfway, the pane
        // grows from there without a jump.
        m_widthAnimation->setStartValue(width());
        m_widthAnimation->setEndValue(EXPAND_PANE_WIDTH);
        m_widthAnimation->start();
    } else {
        setFixedWidth(EXPAND_PANE_WIDTH);
    }
    // Sent as soon as the mode changes, while an animated pane is still moving; collapse does the
    // same.
    emit displayModeChanged(true);
}

void NavigationPanel::collapse(bool animated)
{
    if (!m_expanded)
        return;
    m_expanded = false;
    m_widthAnimation->stop();
    if (animated) {
        m_widthAnimation->setStartValue(width());
        m_widthAnimation->setEndValue(COMPACT_PANE_WIDTH);
        m_widthAnimation->start();
    } else {
        setFixedWidth(COMPACT_PANE_WIDTH);
        // Without an animation no finished signal comes, so the items are compacted here.
        setItemsCompacted(true);
    }
    emit displayModeChanged(false);
}

void NavigationPanel::toggle()
{
    // The flag flips when a slide starts, so a second click during the slide reverses it.
    if (m_expanded)
        collapse();
    else
        expand();
}

} // namespace kit
