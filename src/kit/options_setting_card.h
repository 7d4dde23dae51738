#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QButtonGroup;
class QIcon;
class QLabel;

namespace kit {

class OptionsConfigItem;
class SettingCard;

// A setting card for an options item: a head row naming the current choice, and below it
// one radio choice per option (the n-th text names the n-th option). A pick of another
// option stores it through the kit's settings manager, then emits optionChanged; the card
// follows later changes of the item.
class OptionsSettingCard : public QWidget
{
    Q_OBJECT
public:
    OptionsSettingCard(OptionsConfigItem *item, const QIcon &icon, const QString &title, const QString &content,
                       const QStringList &texts, QWidget *parent = nullptr);

    // The text of the option the item holds.
    QString currentText() const;

signals:
    void optionChanged(const QVariant &option);

private:
    void pick(int index);
    void showValue(const QVariant &value);

    OptionsConfigItem *m_item;
    QStringList m_texts;
    SettingCard *m_head = nullptr;
    QLabel *m_choice = nullptr;
    QButtonGroup *m_buttons = nullptr;
};

} // namespace kit
