/*
 * Sets up the offline translation engine on demand and runs texts through it. init_translators()
 * installs the packages it finds, picks English and Chinese from the installed languages and
 * caches one translation per direction in the shared folder state; later calls return at once
 * while both are there. Exceptions of the engine end here and become message text, so callers deal
 * with plain results.
 */
#include "modules/tag_manager/local_translators.h"

#include "modules/tag_manager/busy_cursor.h"
#include "modules/tag_manager/folder_state.h"

#include "kit/message_box.h"
#include "platform/console.h"
#include "platform/program_folder.h"

#include "translate/package_store.h"
#include "translate/translate_error.h"
#include "translate/translation.h"

#include <QDir>
#include <QFileInfo>

#include <new>
#include <optional>

namespace {

const char *const PACKAGE_FILES[] = {"translate-en_zh-1_9.argosmodel", "translate-zh_en-1_9.argosmodel"};

// The engine's own error is tested first because it carries ready text; the what() of any other
// standard exception is read in the local 8-bit encoding.
QString failure_text(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const translate::TranslateError *>(&failure))
        return error->text();
    if (dynamic_cast<const std::bad_alloc *>(&failure))
        return QStringLiteral("内存不足");
    return QString::fromLocal8Bit(failure.what());
}

// The first installed language whose code is exactly `code`.
std::optional<translate::Language> pick_language(const QList<translate::Language> &languages, const QString &code)
{
    for (const translate::Language &language : languages) {
        if (language.code == code)
            return language;
    }
    return std::nullopt;
}

bool has(const QString &direction)
{
    // value() gives a null pointer for a missing key, so an absent entry and a null one both read
    // as not set up.
    return bool(folder_state().translators.value(direction));
}

} // namespace

QString resource_path(const QString &relative_path)
{
    return QDir::cleanPath(QDir(platform::programFolder()).filePath(relative_path));
}

bool init_translators(QWidget *parent_window)
{
    if (has(QStringLiteral("en_zh")) && has(QStringLiteral("zh_en")))
        return true;
    QString failure;
    try {
        // Lives inside the try block, so it is gone before a message box opens below.
        const BusyCursor busy;
        for (const char *file : PACKAGE_FILES) {
            const QString package = resource_path(QStringLiteral("LLM/") + QLatin1String(file));
            // A missing package is skipped, not an error: its languages may be installed already.
            if (QFileInfo::exists(package))
                translate::installFromPath(package);
        }
        const QList<translate::Language> languages = translate::installedLanguages();
        const auto english = pick_language(languages, QStringLiteral("en"));
        const auto chinese = pick_language(languages, QStringLiteral("zh"));
        // Missing languages raise no exception, so this way out writes to the console and opens no
        // box.
        if (!english || !chinese) {
            console::line(QStringLiteral("本地翻译不可用: 没有安装英语 (en) 和中文 (zh) 的翻译模型，请把 %1 和 %2 放到 %3")
                              .arg(QLatin1String(PACKAGE_FILES[0]), QLatin1String(PACKAGE_FILES[1]),
                                   QDir::toNativeSeparators(resource_path(QStringLiteral("LLM")))));
            return false;
        }
        FolderState &state = folder_state();
        state.translators.insert(QStringLiteral("en_zh"), translate::getTranslation(english->code, chinese->code));
        state.translators.insert(QStringLiteral("zh_en"), translate::getTranslation(chinese->code, english->code));
        return true;
    } catch (const std::exception &error) {
        failure = failure_text(error);
    }
    if (parent_window) {
        kit::MessageBox box(QStringLiteral("翻译错误"), QStringLiteral("翻译初始化失败: ") + failure, parent_window);
        box.exec();
    }
    return false;
}

TranslationResult translate_locally(translate::Translation &translation, const QString &text)
{
    try {
        const BusyCursor busy;
        // Success leaves the error empty; a failure fills it with at least the prefix, so callers
        // can test the error alone.
        return {translation.translate(text), {}};
    } catch (const std::exception &error) {
        return {{}, QStringLiteral("Argos 翻译出错: ") + failure_text(error)};
    }
}
