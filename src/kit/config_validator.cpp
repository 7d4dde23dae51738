/*
 * Decides which values a setting may hold and replaces the others. validate() only judges, while
 * correct() returns the value to store, which may be of another type than the one given.
 */
#include "kit/config_validator.h"

namespace kit {
namespace {

// A number that is exactly 1 or 0, as JSON gives it (double) or code passes it (int).
std::optional<bool> numericTruth(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Exact comparison: 0.5 and 2 are neither true nor false.
        if (d == 1.0)
            return true;
        if (d == 0.0)
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QColor colorOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    if (value.typeId() == QMetaType::QString)
        return QColor::fromString(value.toString());
    // Other types give an invalid colour, which callers test with isValid().
    return {};
}

} // namespace

bool ConfigValidator::validate(const QVariant &) const
{
    return true;
}

QVariant ConfigValidator::correct(const QVariant &value) const
{
    return value;
}

OptionsValidator::OptionsValidator(QVariantList options)
    : m_options(std::move(options))
{
    // correct() falls back to the first option, so the list must not be empty.
    Q_ASSERT(!m_options.isEmpty());
}

bool OptionsValidator::validate(const QVariant &value) const
{
    return m_options.contains(value);
}

QVariant OptionsValidator::correct(const QVariant &value) const
{
    return validate(value) ? value : m_options.constFirst();
}

bool BoolValidator::validate(const QVariant &value) const
{
    return value.typeId() == QMetaType::Bool || numericTruth(value).has_value();
}

QVariant BoolValidator::correct(const QVariant &value) const
{
    if (value.typeId() == QMetaType::Bool)
        return value;
    // Numbers become real booleans: 0 gives false, 1.0 gives true. Anything else, such as 2 or a
    // text, gives true, whatever the item's default.
    return numericTruth(value).value_or(true);
}

ColorValidator::ColorValidator(QColor defaultColor)
    : m_default(defaultColor)
{
}

bool ColorValidator::validate(const QVariant &value) const
{
    return colorOf(value).isValid();
}

QVariant ColorValidator::correct(const QVariant &value) const
{
    const QColor c = colorOf(value);
    // A colour text is returned as a QColor, so the item holds a colour and not the string it was
    // given.
    return c.isValid() ? c : m_default;
}

} // namespace kit
