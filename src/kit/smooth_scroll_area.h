#pragma once

#include <QScrollArea>

class QVariantAnimation;

namespace kit {

// A scroll area in the kit's look whose wheel scrolling glides to its target instead of
// jumping. Use it for long pages of cards; the scroll bars keep QScrollArea's behaviour.
class SmoothScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit SmoothScrollArea(QWidget *parent = nullptr);

    // Length of one wheel glide; 0 scrolls at once.
    void setScrollDuration(int milliseconds);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void glide(Qt::Orientation orientation, int pixels);

    int m_duration = 250;
    QVariantAnimation *m_vertical = nullptr;
    QVariantAnimation *m_horizontal = nullptr;
};

} // namespace kit
