#pragma once

#include <QAbstractButton>
#include <QColor>

namespace frameless {

// One of the caption buttons: minimise, maximise (restore while maximised) or close.
// Its glyph and fill colours per state are set by whoever themes the title bar.
class TitleBarButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Minimize, Maximize, Close };

    struct Colors
    {
        QColor normal;
        QColor hover;
        QColor pressed;
        QColor normalBackground = Qt::transparent;
        QColor hoverBackground;
        QColor pressedBackground;
    };

    explicit TitleBarButton(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setColors(const Colors &colors);
    const Colors &colors() const { return m_colors; }
    // For Maximize: draw the restore glyph.
    void setMaximized(bool maximized);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    Colors m_colors;
    bool m_maximized = false;
};

} // namespace frameless
