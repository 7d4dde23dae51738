#pragma once

#include "kit/navigation_widget.h"

#include <QIcon>

namespace kit {

// A navigation pane item with an icon, and its text while the pane is expanded; the
// selected one carries an accent bar at its left.
class NavigationPushButton : public NavigationWidget
{
    Q_OBJECT
public:
    NavigationPushButton(const QIcon &icon, const QString &text, bool isSelectable, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QIcon icon() const { return m_icon; }
    void setCompacted(bool compacted) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QString m_text;
};

} // namespace kit
