#pragma once

#include <QIcon>
#include <QPushButton>

namespace kit {

// A standard Fluent push button: rounded, lightly filled, with an optional icon before its
// text. Subclasses change its colours (PrimaryPushButton fills it with the accent).
class PushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PushButton(const QString &text, QWidget *parent = nullptr);
    PushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Corner radius in pixels; negative (the default) takes the theme's control radius.
    // Half the side of a square button makes it round.
    void setRadius(int radius);

protected:
    // Colours for the button's current state (enabled, hovered, pressed), read at every paint.
    virtual QColor fillColor() const;
    virtual QColor borderColor() const;
    virtual QColor textColor() const;
    // The mode the icon is drawn in when enabled (Selected draws kit icons on the accent).
    virtual QIcon::Mode iconMode() const { return QIcon::Normal; }

    void paintEvent(QPaintEvent *event) override;
    bool isPressed() const;

private:
    int m_radius = -1;
};

} // namespace kit
