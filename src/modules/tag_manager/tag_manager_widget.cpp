#include "modules/tag_manager/tag_manager_widget.h"

TagManagerWidget::TagManagerWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tagManagerInterface"));
}
