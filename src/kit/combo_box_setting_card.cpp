/*
 * Ties a drop-down to an options item by list position, in both directions. A choice goes to
 * qconfig().set(), and the item's valueChanged moves the box; that ends there, because setting the
 * index already shown raises no signal.
 */
#include "kit/combo_box_setting_card.h"

#include "kit/combo_box.h"
#include "kit/config_item.h"
#include "kit/config_manager.h"

#include <QHBoxLayout>

namespace kit {

ComboBoxSettingCard::ComboBoxSettingCard(OptionsConfigItem *item, const QIcon &icon, const QString &title,
                                         const QString &content, const QStringList &texts, QWidget *parent)
    : SettingCard(icon, title, content, parent)
    , m_item(item)
    , m_box(new ComboBox(this))
{
    Q_ASSERT(texts.size() == item->options().size());
    m_box->addItems(texts);
    // Done before the connections, so filling the box stores nothing.
    m_box->setCurrentIndex(int(item->options().indexOf(item->value())));
    hBoxLayout()->addWidget(m_box);
    connect(m_box, &ComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means no selection and has no option to store.
        if (index >= 0)
            qconfig().set(m_item, m_item->options().at(index));
    });
    connect(item, &ConfigItem::valueChanged, this,
            [this](const QVariant &value) { m_box->setCurrentIndex(int(m_item->options().indexOf(value))); });
}

QString ComboBoxSettingCard::currentText() const
{
    return m_box->currentText();
}

} // namespace kit
