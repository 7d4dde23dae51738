/*
 * Ties each style sheet to a fixed name from which its file path is derived on request; the
 * private constructor means new sheets are declared here as constants.
 */
#pragma once

#include "kit/style_sheet_base.h"

// The program's named style sheets: resource/qss/<light|dark>/<value>.qss beside the program.
class StyleSheet final : public kit::StyleSheetBase
{
public:
    static const StyleSheet LINK_CARD;
    static const StyleSheet IMAGE_CROPPER_INTERFACE;
    static const StyleSheet AVATAR_WIDGET;

    const QString &value() const { return m_value; }
    QString path(kit::Theme theme = kit::Theme::AUTO) const override;

private:
    explicit StyleSheet(QString value) : m_value(std::move(value)) {}
    QString m_value;
};
