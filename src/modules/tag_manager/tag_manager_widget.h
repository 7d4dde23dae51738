#pragma once

#include <QWidget>

// The tag-manager page.
class TagManagerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TagManagerWidget(QWidget *parent = nullptr);
};
