/*
 * Keeps one manager for the process, bound to a settings object whose file it loads. get() and
 * set() pass to that object, or to the manager's own default once it has been deleted. load()
 * binds first, then reads, parses and applies the values; a file that can't be read or is rejected
 * is marked to be set aside at the next save.
 */
#include "kit/config_manager.h"

#include "kit/config_base.h"
#include "kit/config_item.h"
#include "kit/internal/json_groups.h"
#include "platform/regular_file.h"

#include <QFileInfo>

#include <memory>

namespace kit {
namespace {

// Far more than any settings file; a larger one is not ours and is not read.
constexpr qint64 MAX_FILE_BYTES = 1024 * 1024;

// A pointer rather than a plain static object, so resetForTests() can destroy the manager and the
// next instance() builds a new one. References taken earlier are then no longer valid.
std::unique_ptr<ConfigManager> &managerSlot()
{
    static std::unique_ptr<ConfigManager> manager;
    return manager;
}

} // namespace

ConfigManager::ConfigManager(QObject *parent)
    : QObject(parent)
    , m_default(new ConfigBase(this))
{
    bind(m_default);
}

ConfigManager &ConfigManager::instance()
{
    auto &slot = managerSlot();
    if (!slot)
        slot.reset(new ConfigManager);
    return *slot;
}

void ConfigManager::resetForTests()
{
    managerSlot().reset();
}

void ConfigManager::bind(ConfigBase *config)
{
    // The object bound before must no longer change m_theme. On the first call there is no
    // connection and this does nothing.
    disconnect(m_themeConnection);
    m_config = config;
    m_themeConnection = connect(config, &ConfigBase::themeChanged, this,
                                [this](Theme mode) { m_theme = resolveTheme(mode); });
}

ConfigBase *ConfigManager::config() const
{
    return m_config ? m_config.data() : m_default;
}

QVariant ConfigManager::get(const ConfigItem *item) const
{
    return config()->get(item);
}

bool ConfigManager::set(ConfigItem *item, const QVariant &value, bool save)
{
    return config()->set(item, value, save);
}

ConfigManager::LoadResult ConfigManager::load(const QString &file, ConfigBase *config)
{
    // Binding and path come before every return, so after Missing a later save creates the file at
    // this path.
    bind(config);
    config->setFile(file);

    if (!QFileInfo::exists(file))
        return LoadResult::Missing;
    std::optional<internal::ParsedGroups> parsed;
    if (const platform::RegularFile read = platform::readRegularFile(file, MAX_FILE_BYTES);
        read.failure == platform::RegularFile::Failure::None) {
        parsed = internal::parseGroups(read.bytes, [config](const QString &group, const QString &key) {
            return config->itemByKey(group + QLatin1Char('.') + key) != nullptr;
        });
    }
    // parsed is still empty when the file could not be read, which gives Unparsable; a top level
    // that is no object gives StoppedOnError.
    if (!parsed || !parsed->topIsObject) {
        config->setBackupBeforeNextWrite(true);
        return parsed ? LoadResult::StoppedOnError : LoadResult::Unparsable;
    }

    for (const internal::JsonGroup &group : parsed->groups) {
        if (!group.members)
            continue;
        for (const auto &[key, stored] : *group.members) {
            ConfigItem *item = config->itemByKey(group.name + QLatin1Char('.') + key);
            // Unknown keys are skipped. The first rejected value, such as the theme mode "Blue",
            // ends the load: values before it stay applied, later ones are not looked at.
            if (item && !item->deserializeFrom(stored)) {
                config->setBackupBeforeNextWrite(true);
                return LoadResult::StoppedOnError;
            }
        }
    }
    // Items were filled directly, not through ConfigBase::set(), so themeChanged was not raised
    // and the theme must be resolved here.
    m_theme = resolveTheme(config->themeModeItem()->value().value<Theme>());
    return LoadResult::Complete;
}

} // namespace kit
