#pragma once

#include <QLayout>
#include <QList>

namespace kit {

// A column of widgets one under another at the full inner width, each at its height for
// that width, as on a settings page. Hidden widgets take no room; showing or hiding one
// invalidates the layout (Qt's own), so the column flows again.
class ExpandLayout : public QLayout
{
    Q_OBJECT
public:
    explicit ExpandLayout(QWidget *parent = nullptr);
    ~ExpandLayout() override;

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
    // Places the items in rect when place is set; returns the column's height, margins included.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
};

} // namespace kit
