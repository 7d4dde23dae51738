#pragma once

#include "modules/tag_manager/translation_result.h"

#include <QString>

class QWidget;

namespace translate {
class Translation;
}

// relative_path beside the program's executable.
QString resource_path(const QString &relative_path);

// Installs the two model packages found in LLM/ beside the program and caches the
// English-to-Chinese and Chinese-to-English translations in folder_state().translators.
// True once both directions are cached. A set-up failure is shown over parent_window
// ("翻译错误"); without one it is silent.
bool init_translators(QWidget *parent_window = nullptr);

// Runs the engine on text; its failures come back as "Argos 翻译出错: " and their text.
TranslationResult translate_locally(translate::Translation &translation, const QString &text);
