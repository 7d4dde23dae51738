#pragma once

#include <QString>

// The accepted login secret is kept only as an Argon2id hash string (salt and
// parameters included, libsodium's interactive limits).
[[nodiscard]] QString hashLoginSecret(const QString &secret);
// False for an empty or malformed hash as for a wrong secret.
[[nodiscard]] bool verifyLoginSecret(const QString &hash, const QString &secret);
[[nodiscard]] bool isLoginHash(const QString &hash);
