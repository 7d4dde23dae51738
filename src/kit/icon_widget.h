#pragma once

#include <QIcon>
#include <QWidget>

namespace kit {

// Shows one icon, scaled to the widget's size (16 x 16 unless the layout gives more).
class IconWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IconWidget(const QIcon &icon, QWidget *parent = nullptr);

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
};

} // namespace kit
