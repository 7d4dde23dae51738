#pragma once

#include "kit/config_base.h"
#include "kit/config_serializer.h"

#include <QLocale>

namespace kit {
class ConfigItem;
class OptionsConfigItem;
}

enum class ColorOption { DEFAULT, CUSTOM };
// "默认颜色" or "自定义颜色".
QString colorOptionValue(ColorOption option);

enum class Language { CHINESE_SIMPLIFIED, ENGLISH, AUTO };
// AUTO is the system locale as it was when the enumeration was first used.
QLocale languageLocale(Language language);

// "Auto" for AUTO, otherwise the locale's name ("zh_CN").
class LanguageSerializer : public kit::ConfigSerializer
{
public:
    QJsonValue serialize(const QVariant &value) const override;
    std::optional<QVariant> deserialize(const QJsonValue &stored) const override;
};

// No colour is the empty text; a colour is # and six lower-case hex digits.
class ColorSerializer : public kit::ConfigSerializer
{
public:
    QJsonValue serialize(const QVariant &value) const override;
    std::optional<QVariant> deserialize(const QJsonValue &stored) const override;
};

// Appearance settings, group "Personalization"; read from no file.
class AppSettings : public kit::ConfigBase
{
    Q_OBJECT
public:
    explicit AppSettings(QObject *parent = nullptr);

    kit::OptionsConfigItem *themeMode;
    kit::ConfigItem *enableAcrylicBackground;
    kit::OptionsConfigItem *language;
    kit::OptionsConfigItem *colorOption;
    kit::ConfigItem *themeColor;
};

// The remembered login, the accepted login and the online service's credentials.
class LocalSecrets : public kit::ConfigBase
{
    Q_OBJECT
public:
    explicit LocalSecrets(QObject *parent = nullptr);

    kit::ConfigItem *baiduAppId;
    kit::ConfigItem *baiduAppKey;
    kit::ConfigItem *rememberMe;
    kit::ConfigItem *savedUsername;
    kit::ConfigItem *savedPassword;
    // The accepted login: the user name, and the secret as an Argon2id hash string.
    kit::ConfigItem *signInName;
    kit::ConfigItem *signInSecret;

    bool hasLogin() const;
    // Exact user name and the secret's hash; false for everything while no login is set.
    bool acceptsLogin(const QString &userName, const QString &secret) const;
    // Stores a new accepted login; false when it could not be hashed or written.
    bool setLogin(const QString &userName, const QString &secret);
};

AppSettings &cfg();
LocalSecrets &local_secrets_cfg();

QString project_root_dir();
QString config_folder();
QString config_file_path();

// Creates both settings objects and the config folder, then loads the settings file; a
// file that is to be set aside is named in a line on standard error.
// False (with the reason) only when the config folder cannot be created.
[[nodiscard]] bool createSettingsStore(QString *error);
// Drops both settings objects and the kit's binding, for tests.
void resetSettingsStoreForTests();
