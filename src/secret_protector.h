#pragma once

#include <QString>

#include <memory>
#include <optional>

// Keeps a secret unreadable at rest, for the current user only. The stored text of a
// protected value carries a prefix, so a plain value written earlier is told apart.
class SecretProtector
{
public:
    virtual ~SecretProtector() = default;
    // nullopt when the value could not be protected.
    virtual std::optional<QString> protect(const QString &plain) = 0;
    // nullopt when the stored text is protected but cannot be read back.
    virtual std::optional<QString> unprotect(const QString &stored) = 0;
    virtual bool isProtected(const QString &stored) const = 0;
};

// The protector the settings store uses: DPAPI on Windows, a libsodium secret box with a
// per-user key file elsewhere.
SecretProtector &secretProtector();
// Tests install their own; nullptr restores the platform's.
void setSecretProtector(std::unique_ptr<SecretProtector> protector);
