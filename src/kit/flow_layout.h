#pragma once

#include <QLayout>
#include <QList>
#include <QPointer>

class QPropertyAnimation;

namespace kit {

// Places its widgets left to right in rows that wrap at the layout's width, with separate
// horizontal and vertical spacing; its height follows from the width (height for width).
// Animated, a widget that changes place glides there instead of jumping.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    enum class Motion { Instant, Animated };
    Q_ENUM(Motion)

    explicit FlowLayout(QWidget *parent = nullptr, Motion motion = Motion::Instant);
    ~FlowLayout() override;

    void setHorizontalSpacing(int spacing);
    int horizontalSpacing() const { return m_horizontalSpacing; }
    void setVerticalSpacing(int spacing);
    int verticalSpacing() const { return m_verticalSpacing; }
    // Length of one glide in milliseconds.
    void setAnimationDuration(int milliseconds) { m_duration = milliseconds; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry
    {
        QLayoutItem *item = nullptr;
        QPointer<QPropertyAnimation> glide;
        bool placed = false;
    };

    // Lays the rows out in rect, one place per entry (empty for hidden items) when places is
    // given. Returns the height used, margins included.
    int arrange(const QRect &rect, QList<QRect> *places) const;
    void moveTo(Entry &entry, const QRect &target);

    QList<Entry> m_entries;
    Motion m_motion;
    int m_horizontalSpacing = 10;
    int m_verticalSpacing = 10;
    int m_duration = 300;
};

} // namespace kit
