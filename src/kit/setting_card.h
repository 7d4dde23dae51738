#pragma once

#include <QWidget>

class QHBoxLayout;
class QIcon;
class QLabel;

namespace kit {

class IconWidget;

// A row of a settings page: icon, title and an optional content line. Further widgets are
// appended to its row layout (after the stretch, so they sit at the right end); the kit's
// option, switch, combo-box, push and hyperlink cards are built that way.
class SettingCard : public QWidget
{
    Q_OBJECT
public:
    SettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                QWidget *parent = nullptr);

    QString title() const;
    QString content() const;
    // The row: margins, icon, text column and a stretch; what a card appends ends up right.
    QHBoxLayout *hBoxLayout() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconWidget *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_content = nullptr;
    QHBoxLayout *m_row = nullptr;
};

} // namespace kit
