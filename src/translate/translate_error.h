#pragma once

#include <QString>

#include <stdexcept>

namespace translate {

// Every failure of the translator reaches its callers as this exception; the text is for the user.
class TranslateError : public std::runtime_error
{
public:
    explicit TranslateError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

[[noreturn]] inline void unsupported(const QString &what)
{
    throw TranslateError(QStringLiteral("unsupported model: ") + what);
}

} // namespace translate
