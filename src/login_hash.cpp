#include "login_hash.h"

#include <sodium.h>

QString hashLoginSecret(const QString &secret)
{
    if (sodium_init() < 0)
        return {};
    const QByteArray bytes = secret.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.constData(), size_t(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool isLoginHash(const QString &hash)
{
    return hash.startsWith(QLatin1String("$argon2id$")) && hash.size() < crypto_pwhash_STRBYTES;
}

bool verifyLoginSecret(const QString &hash, const QString &secret)
{
    if (!isLoginHash(hash) || sodium_init() < 0)
        return false;
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = secret.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), size_t(bytes.size())) == 0;
}
