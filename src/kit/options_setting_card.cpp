/*
 * Ties radio buttons to the options of a config item by index: button id, text index and option
 * index are the same number. A click reaches pick, which writes the option through qconfig(); the
 * item's valueChanged reaches showValue, which checks the button and rewrites the head text. The
 * card keeps no copy of the value, so the item stays the one source of it.
 */
#include "kit/options_setting_card.h"

#include "kit/body_label.h"
#include "kit/config_item.h"
#include "kit/config_manager.h"
#include "kit/follow_theme.h"
#include "kit/internal/card_paint.h"
#include "kit/radio_button.h"
#include "kit/setting_card.h"
#include "kit/theme_tokens.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kit {
namespace {

// The box under the head that holds the choices.
class ChoicePanel : public QWidget
{
public:
    explicit ChoicePanel(QWidget *parent)
        : QWidget(parent)
    {
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        internal::paintCardFace(painter, rect());
    }
};

} // namespace

OptionsSettingCard::OptionsSettingCard(OptionsConfigItem *item, const QIcon &icon, const QString &title,
                                       const QString &content, const QStringList &texts, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_texts(texts)
    , m_head(new SettingCard(icon, title, content, this))
    , m_choice(new BodyLabel(this))
    , m_buttons(new QButtonGroup(this))
{
    // The lists are paired by position, so their lengths must match; the assert checks this only
    // where asserts are compiled in.
    Q_ASSERT(texts.size() == item->options().size());
    followThemeText(m_choice, &ThemeTokens::textSecondary);
    m_head->hBoxLayout()->addWidget(m_choice);

    auto *panel = new ChoicePanel(this);
    auto *choices = new QVBoxLayout(panel);
    choices->setContentsMargins(48, 12, 16, 12);
    choices->setSpacing(12);
    for (int i = 0; i < texts.size(); ++i) {
        auto *button = new RadioButton(texts.at(i), panel);
        // The id is the option's index: idClicked hands it to pick, and showValue finds the button
        // by it.
        m_buttons->addButton(button, i);
        choices->addWidget(button, 0, Qt::AlignLeft);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(m_head);
    column->addWidget(panel);

    showValue(item->value());
    // idClicked fires for user clicks and not for setChecked, so showValue can check a button
    // without starting another pick.
    connect(m_buttons, &QButtonGroup::idClicked, this, &OptionsSettingCard::pick);
    connect(item, &ConfigItem::valueChanged, this, &OptionsSettingCard::showValue);
}

QString OptionsSettingCard::currentText() const
{
    // A value that is not among the options gives index -1, and value(-1) yields an empty string.
    return m_texts.value(int(m_item->options().indexOf(m_item->value())));
}

void OptionsSettingCard::pick(int index)
{
    const QVariant option = m_item->options().at(index);
    // A click on the choice already checked also arrives here; it must neither store nor notify.
    if (option == m_item->value())
        return;
    qconfig().set(m_item, option);
    // The value is read back from the item, so listeners get what it holds after the set.
    emit optionChanged(m_item->value());
}

void OptionsSettingCard::showValue(const QVariant &value)
{
    const int index = int(m_item->options().indexOf(value));
    // For an unknown value the index is -1, which no button has: the checked button stays as it is
    // and the head text becomes empty.
    if (QAbstractButton *button = m_buttons->button(index))
        button->setChecked(true);
    m_choice->setText(m_texts.value(index));
}

} // namespace kit
