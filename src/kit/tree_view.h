#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

namespace kit {

// A tree view in the kit's look: rounded rows with a hover fill, an accent mark on the
// selected row, chevrons for branches and a quiet header. Selection and editing keep
// QTreeView's defaults.
class TreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    QPersistentModelIndex m_hovered; // first column of the row under the mouse
};

} // namespace kit
