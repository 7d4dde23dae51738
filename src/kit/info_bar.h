#pragma once

#include <QFrame>

class QLabel;

namespace kit {

enum class InfoBarIcon { INFORMATION, SUCCESS, WARNING, ERROR };

// Where bars stand in their parent. Bars of one position stack downwards (upwards at
// the bottom), 16 px apart, and move up when one above them closes.
enum class InfoBarPosition { TOP, BOTTOM, TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, NONE };

// A short notice laid over a window: a coloured glyph, a bold title, a text and an
// optional close button. It fades in, and fades out after its duration (a negative
// duration keeps it until closed). Use the static info/success/warning/error helpers.
// Every bar made is announced to an active PopupRecorder (kit/popup_recorder.h).
class InfoBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_DURATION = 1000;

    InfoBar(InfoBarIcon icon, const QString &title, const QString &content,
            Qt::Orientation orient = Qt::Horizontal, bool isClosable = true,
            int duration = DEFAULT_DURATION, InfoBarPosition position = InfoBarPosition::TOP_RIGHT,
            QWidget *parent = nullptr);

    // Make a bar over parent, show it and return it; the bar deletes itself when closed.
    static InfoBar *info(const QString &title, const QString &content, QWidget *parent,
                         int duration = DEFAULT_DURATION,
                         InfoBarPosition position = InfoBarPosition::TOP_RIGHT,
                         Qt::Orientation orient = Qt::Horizontal, bool isClosable = true);
    static InfoBar *success(const QString &title, const QString &content, QWidget *parent,
                            int duration = DEFAULT_DURATION,
                            InfoBarPosition position = InfoBarPosition::TOP_RIGHT,
                            Qt::Orientation orient = Qt::Horizontal, bool isClosable = true);
    static InfoBar *warning(const QString &title, const QString &content, QWidget *parent,
                            int duration = DEFAULT_DURATION,
                            InfoBarPosition position = InfoBarPosition::TOP_RIGHT,
                            Qt::Orientation orient = Qt::Horizontal, bool isClosable = true);
    static InfoBar *error(const QString &title, const QString &content, QWidget *parent,
                          int duration = DEFAULT_DURATION,
                          InfoBarPosition position = InfoBarPosition::TOP_RIGHT,
                          Qt::Orientation orient = Qt::Horizontal, bool isClosable = true);
    static InfoBar *make(InfoBarIcon icon, const QString &title, const QString &content,
                         QWidget *parent, int duration, InfoBarPosition position,
                         Qt::Orientation orient, bool isClosable);

    InfoBarIcon iconKind() const { return m_icon; }
    QString title() const;
    QString content() const;
    int duration() const { return m_duration; }
    InfoBarPosition position() const { return m_position; }
    Qt::Orientation orientation() const { return m_orient; }
    bool isClosable() const { return m_closable; }

signals:
    void closedSignal();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fadeOut();

    InfoBarIcon m_icon;
    Qt::Orientation m_orient;
    bool m_closable;
    int m_duration;
    InfoBarPosition m_position;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    bool m_fading = false;
};

} // namespace kit
