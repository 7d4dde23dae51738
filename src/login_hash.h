#pragma once

#include <QString>

// The accepted login secret is kept only as an Argon2id hash string (salt and
// parameters included, libsodium's interactive limits).
[[nodiscard]] QString hashLoginSecret(const QString &secret);
// False for an empty or malformed hash as for a wrong secret.
[[nodiscard]] bool verifyLoginSecret(const QString &hash, const QString &secret);
// An Argon2id hash string whose costs stay within four times those we hash with; a
// costlier one would let the settings file stall the login, so it counts as malformed.
[[nodiscard]] bool isLoginHash(const QString &hash);
// Compares two texts in a time that tells nothing of where or whether they differ.
[[nodiscard]] bool sameInConstantTime(const QString &a, const QString &b);
