/*
 * Defines the application's settings, their conversion to and from JSON, and the check of the
 * local login. createSettingsStore() builds AppSettings and LocalSecrets in one static Store and
 * then loads the settings file; it must run before cfg() or local_secrets_cfg(), which hand out
 * references into that store. Protected items pass their text through secretProtector() in both
 * directions, while the accepted login is kept as a name and a hash that can be verified but not
 * read back.
 */
#include "config.h"

#include "login_hash.h"
#include "secret_protector.h"

#include "kit/config_item.h"
#include "kit/config_manager.h"
#include "platform/console.h"
#include "platform/private_file.h"
#include "platform/program_folder.h"

#include <QDir>

#include <memory>

namespace {

// A text kept protected at rest. get() and set() see the plain text. The item remembers
// the text the file holds and which plain value that text stands for: it is written back
// unchanged while the value is that one, so a stored text that cannot be unprotected
// (read as "") stays until a new value is set, and a value that cannot be sealed leaves
// the file's text as it was.
class ProtectedConfigItem final : public kit::ConfigItem
{
public:
    ProtectedConfigItem(const QString &group, const QString &name, QObject *parent)
        : kit::ConfigItem(group, name, QString(), {}, {}, false, parent)
    {
    }

    bool serialize(QJsonValue *stored) const override
    {
        const QString plain = value().toString();
        // A standsFor of nullopt equals no string, not even an empty one, so text that was read in
        // the clear passes on to sealing.
        if (m_inFile.standsFor == plain) {
            *stored = m_inFile.text;
            return true;
        }
        // An empty value is stored as empty text without calling the protector, so clearing a
        // setting cannot fail here.
        std::optional<QString> sealed = plain.isEmpty() ? QString() : secretProtector().protect(plain);
        if (!sealed) {
            console::line(QStringLiteral("无法加密保存设置 %1，文件中保留原来的值。").arg(key()));
            *stored = m_inFile.text;
            return false;
        }
        // Keeping the sealed text lets the next save with the same value reuse it instead of
        // sealing again.
        m_inFile = {*sealed, plain};
        *stored = *sealed;
        return true;
    }

    bool deserializeFrom(const QJsonValue &stored) override
    {
        if (!stored.isString())
            return kit::ConfigItem::deserializeFrom(stored);
        const QString text = stored.toString();
        SecretProtector &protector = secretProtector();
        if (!protector.isProtected(text)) {
            setValue(text); // written by an earlier version in the clear: sealed at the next write
            m_inFile = {text, std::nullopt};
            return true;
        }
        std::optional<QString> plain = protector.unprotect(text);
        if (!plain)
            console::line(QStringLiteral("无法解密设置 %1，已按空值处理。").arg(key()));
        setValue(plain.value_or(QString()));
        // After a failed unprotect the stored text is paired with the empty value. While the value
        // stays empty that text is written back; once it becomes "abc", the pair no longer matches
        // and serialize() seals "abc".
        m_inFile = {text, plain.value_or(QString())};
        return true;
    }

private:
    struct InFile
    {
        QString text;
        std::optional<QString> standsFor; // nullopt: the text is to be replaced at the next write
    };
    // Mutable because the const serialize() updates it. It starts as empty text standing for the
    // empty value, so an item that was never set is written as empty text.
    mutable InFile m_inFile{QString(), QString()};
};

// Wraps the values in their given order; AppSettings relies on this when it uses options[0] as
// DEFAULT and options[1] as CUSTOM.
template <typename Enum>
QVariantList members(std::initializer_list<Enum> values)
{
    QVariantList list;
    for (Enum v : values)
        list.append(QVariant::fromValue(v));
    return list;
}

struct Store
{
    std::unique_ptr<AppSettings> appearance;
    std::unique_ptr<LocalSecrets> local;
};

Store &store()
{
    // Built on the first call, with both pointers null until createSettingsStore() fills them.
    static Store s;
    return s;
}

// An existing folder may come from an earlier version that left it open to others.
void tightenConfigFolder()
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions mode = QFile::permissions(config_folder());
    if (!(mode & others))
        return;
    // Clears only the group and other bits: a folder at 0755 becomes 0700. A failure is reported
    // on the console and start-up goes on.
    if (!QFile::setPermissions(config_folder(), mode & ~others))
        console::line(QStringLiteral("无法将设置文件夹 %1 设为仅本人可读写。")
                          .arg(QDir::toNativeSeparators(config_folder())));
}

} // namespace

QString colorOptionValue(ColorOption option)
{
    // AppSettings also gives these texts to its EnumSerializer, so they are more than labels:
    // changing one can stop it from matching a settings file already written.
    return option == ColorOption::CUSTOM ? QStringLiteral("自定义颜色") : QStringLiteral("默认颜色");
}

QLocale languageLocale(Language language)
{
    // Read once, at the first call, so AUTO keeps meaning the same locale even if the system's
    // changes while the program runs.
    static const QLocale systemAtStart = QLocale::system();
    switch (language) {
    case Language::CHINESE_SIMPLIFIED:
        return QLocale(QLocale::Chinese, QLocale::China);
    case Language::ENGLISH:
        return QLocale(QLocale::English);
    case Language::AUTO:
        break;
    }
    return systemAtStart;
}

QJsonValue LanguageSerializer::serialize(const QVariant &value) const
{
    const auto language = value.value<Language>();
    // Stored as a word and not as a locale name, so the setting keeps following whichever system
    // reads the file. The other two are stored as zh_CN and en_US.
    if (language == Language::AUTO)
        return QStringLiteral("Auto");
    return languageLocale(language).name();
}

std::optional<QVariant> LanguageSerializer::deserialize(const QJsonValue &stored) const
{
    if (!stored.isString())
        return std::nullopt;
    if (stored.toString() == QLatin1String("Auto"))
        return QVariant::fromValue(Language::AUTO);
    const QLocale locale(stored.toString());
    // The two named languages are tried before AUTO, so a stored zh_CN reads back as
    // CHINESE_SIMPLIFIED even on a system that uses that locale itself.
    for (Language language : {Language::CHINESE_SIMPLIFIED, Language::ENGLISH, Language::AUTO}) {
        if (languageLocale(language) == locale)
            return QVariant::fromValue(language);
    }
    return std::nullopt;
}

QJsonValue ColorSerializer::serialize(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QColor)
        return QString();
    // name() gives #rrggbb without alpha, so a half-transparent red is stored as #ff0000 and comes
    // back opaque.
    return value.value<QColor>().name();
}

std::optional<QVariant> ColorSerializer::deserialize(const QJsonValue &stored) const
{
    // Null or empty text means that no colour is set and gives an invalid QVariant, the default of
    // themeColor. That differs from nullopt, which rejects the stored value.
    if (stored.isNull() || (stored.isString() && stored.toString().isEmpty()))
        return QVariant();
    if (!stored.isString())
        return std::nullopt;
    return QVariant(QColor::fromString(stored.toString()));
}

AppSettings::AppSettings(QObject *parent)
    : kit::ConfigBase(parent)
{
    const QString group = QStringLiteral("Personalization");
    themeMode = kit::makeThemeModeItem(group, QStringLiteral("Theme"), kit::Theme::DARK, true, this);
    enableAcrylicBackground = new kit::ConfigItem(group, QStringLiteral("EnableAcrylicBackground"),
                                                  true, std::make_shared<kit::BoolValidator>(),
                                                  {}, false, this);
    const QVariantList languages =
        members({Language::CHINESE_SIMPLIFIED, Language::ENGLISH, Language::AUTO});
    language = new kit::OptionsConfigItem(group, QStringLiteral("Language"),
                                          QVariant::fromValue(Language::AUTO),
                                          std::make_shared<kit::OptionsValidator>(languages),
                                          std::make_shared<LanguageSerializer>(), true, this);
    const QVariantList options = members({ColorOption::DEFAULT, ColorOption::CUSTOM});
    colorOption = new kit::OptionsConfigItem(
        group, QStringLiteral("ColorOption"), options[0],
        std::make_shared<kit::OptionsValidator>(options),
        std::make_shared<kit::EnumSerializer>(kit::EnumSerializer::Members{
            {options[0], colorOptionValue(ColorOption::DEFAULT)},
            {options[1], colorOptionValue(ColorOption::CUSTOM)}}),
        false, this);
    themeColor = new kit::ConfigItem(group, QStringLiteral("ThemeColor"), QVariant(), {},
                                     std::make_shared<ColorSerializer>(), false, this);

    addItem(QStringLiteral("themeMode"), themeMode);
    addItem(QStringLiteral("enableAcrylicBackground"), enableAcrylicBackground);
    addItem(QStringLiteral("language"), language);
    addItem(QStringLiteral("colorOption"), colorOption);
    addItem(QStringLiteral("themeColor"), themeColor);
}

LocalSecrets::LocalSecrets(QObject *parent)
    : kit::ConfigBase(parent)
{
    const QString api = QStringLiteral("APISettings");
    const QString login = QStringLiteral("Login");
    baiduAppId = new kit::ConfigItem(api, QStringLiteral("BaiduAppId"), QString(), {}, {}, false, this);
    baiduAppKey = new ProtectedConfigItem(api, QStringLiteral("BaiduAppKey"), this);
    rememberMe = new kit::ConfigItem(login, QStringLiteral("RememberMe"), false,
                                     std::make_shared<kit::BoolValidator>(), {}, false, this);
    savedUsername = new kit::ConfigItem(login, QStringLiteral("Username"), QString(), {}, {}, false, this);
    // Sealed and not hashed, because the plain password has to be recoverable from it.
    savedPassword = new ProtectedConfigItem(login, QStringLiteral("Password"), this);
    signInName = new kit::ConfigItem(login, QStringLiteral("AcceptedUsername"), QString(), {}, {},
                                     false, this);
    // An ordinary item is enough here: setLogin() puts a hash into it, not the password.
    signInSecret = new kit::ConfigItem(login, QStringLiteral("AcceptedPasswordHash"), QString(),
                                       {}, {}, false, this);

    addItem(QStringLiteral("baiduAppId"), baiduAppId);
    addItem(QStringLiteral("baiduAppKey"), baiduAppKey);
    addItem(QStringLiteral("rememberMe"), rememberMe);
    addItem(QStringLiteral("savedUsername"), savedUsername);
    addItem(QStringLiteral("savedPassword"), savedPassword);
    addItem(QStringLiteral("signInName"), signInName);
    addItem(QStringLiteral("signInSecret"), signInSecret);
}

bool LocalSecrets::hasLogin() const
{
    // The type test rejects a name stored as another JSON type, such as the number 5, which
    // toString() would turn into "5".
    const QVariant name = signInName->value();
    return name.typeId() == QMetaType::QString && !name.toString().isEmpty()
           && isLoginHash(signInSecret->value().toString());
}

bool LocalSecrets::acceptsLogin(const QString &userName, const QString &secret) const
{
    // Without a non-empty name and a well-formed hash every login is refused, so an empty user
    // name cannot match an empty stored one.
    if (!hasLogin())
        return false;
    // Both checks run whatever the name, so a wrong name and a wrong password take as long.
    const bool nameMatches = sameInConstantTime(userName, signInName->value().toString());
    const bool secretMatches = verifyLoginSecret(signInSecret->value().toString(), secret);
    // Combined only after both calls have run; joining the calls themselves with && would skip the
    // second when the first fails.
    return nameMatches && secretMatches;
}

bool LocalSecrets::setLogin(const QString &userName, const QString &secret)
{
    if (userName.isEmpty())
        return false;
    // Hashed before anything is written, so a failed hash leaves the earlier login as it was.
    const QString hash = hashLoginSecret(secret);
    if (hash.isEmpty())
        return false;
    const bool nameWritten = set(signInName, userName);
    const bool hashWritten = set(signInSecret, hash);
    // Both writes are attempted even if the first fails, and true means that both succeeded.
    return nameWritten && hashWritten;
}

AppSettings &cfg()
{
    // Q_ASSERT checks this only in builds with assertions enabled. The reference is valid until
    // the store is created again or reset.
    Q_ASSERT(store().appearance);
    return *store().appearance;
}

LocalSecrets &local_secrets_cfg()
{
    Q_ASSERT(store().local);
    return *store().local;
}

QString project_root_dir()
{
    return platform::programFolder();
}

QString config_folder()
{
    return QDir(project_root_dir()).filePath(QStringLiteral("config"));
}

QString config_file_path()
{
    return QDir(config_folder()).filePath(QStringLiteral("configsetting.json"));
}

bool createSettingsStore(QString *error)
{
    Store &s = store();
    // Both objects are made before the folder is checked, so the accessors have something to
    // return even when this function fails.
    s.appearance = std::make_unique<AppSettings>();
    s.local = std::make_unique<LocalSecrets>();
    if (!platform::ensurePrivateFolder(config_folder(), error))
        return false;
    // Comes after ensurePrivateFolder(), so that the folder exists when its permissions are read.
    tightenConfigFolder();
    kit::qconfig().load(config_file_path(), s.local.get());
    // The login may be among what was not read: say why it fails, and where the file goes.
    if (s.local->setsFileAsideAtNextSave())
        console::errorLine(QStringLiteral("设置文件 %1 无法完整读取，未读到的设置按默认值处理；"
                                          "首次保存设置时原文件将移至 %2。")
                               .arg(QDir::toNativeSeparators(config_file_path()),
                                    QDir::toNativeSeparators(s.local->backupFile())));
    // A file that could not be read completely is reported but does not count as failure; only the
    // folder check above returns false.
    return true;
}

void resetSettingsStoreForTests()
{
    // The manager was handed a raw pointer to the LocalSecrets object at load, so it is reset
    // while that object still exists.
    kit::ConfigManager::resetForTests();
    store().local.reset();
    store().appearance.reset();
}
