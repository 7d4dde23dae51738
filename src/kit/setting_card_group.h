#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kit {

// A titled block of setting cards on a settings page; cards are added in display order.
class SettingCardGroup : public QWidget
{
    Q_OBJECT
public:
    explicit SettingCardGroup(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    void addSettingCard(QWidget *card);

private:
    QLabel *m_title = nullptr;
    QVBoxLayout *m_cards = nullptr;
};

} // namespace kit
