#pragma once

#include <QLayout>
#include <QList>

// Masonry columns of equal width: each item goes under the currently shortest column, in the
// order of adding, and its height is the widget's height for the column width.
class WaterfallLayout : public QLayout
{
    Q_OBJECT
public:
    explicit WaterfallLayout(QWidget *parent = nullptr, int columns = 2);
    ~WaterfallLayout() override;

    void setColumns(int columns);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

    int _columns = 2;
    int _h_spacing = 15;
    int _v_spacing = 15;

private:
    int _do_layout(const QRect &rect, bool test_only) const;

    QList<QLayoutItem *> _item_list;
};
