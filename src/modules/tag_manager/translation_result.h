#pragma once

#include <QString>

// The outcome of one translation: the translated text, or a text for the user saying why
// there is none (error non-empty exactly on failure).
struct [[nodiscard]] TranslationResult
{
    QString translation;
    QString error;
};
