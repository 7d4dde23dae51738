#pragma once

#include <QColor>
#include <QVariant>
#include <QVariantList>

namespace kit {

// Decides which values a settings item accepts and what it makes of the others.
class ConfigValidator
{
public:
    virtual ~ConfigValidator() = default;
    virtual bool validate(const QVariant &value) const;
    virtual QVariant correct(const QVariant &value) const;
};

// Accepts a listed value; anything else becomes the first option.
class OptionsValidator : public ConfigValidator
{
public:
    explicit OptionsValidator(QVariantList options);
    bool validate(const QVariant &value) const override;
    QVariant correct(const QVariant &value) const override;
    const QVariantList &options() const { return m_options; }

private:
    QVariantList m_options;
};

// true and false; the numbers 1 and 0 count as true and false; anything else becomes true.
class BoolValidator : public ConfigValidator
{
public:
    bool validate(const QVariant &value) const override;
    QVariant correct(const QVariant &value) const override;
};

// A colour or a colour name; anything that names no valid colour becomes the default.
class ColorValidator : public ConfigValidator
{
public:
    explicit ColorValidator(QColor defaultColor);
    bool validate(const QVariant &value) const override;
    QVariant correct(const QVariant &value) const override;

private:
    QColor m_default;
};

} // namespace kit
