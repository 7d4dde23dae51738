/*
 * Makes and checks Argon2id hash strings with libsodium. A stored string must pass isLoginHash()
 * before verifyLoginSecret() spends memory and time on it, because the string itself dictates
 * those costs. Failures come back as an empty string or false, and an empty string is itself
 * rejected as a hash.
 */
#include "login_hash.h"

#include <QRegularExpression>

#include <sodium.h>

QString hashLoginSecret(const QString &secret)
{
    // Returns 1 when already initialised, so only a negative result is a failure and each function
    // can call it anew.
    if (sodium_init() < 0)
        return {};
    const QByteArray bytes = secret.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // Draws a new salt each time: hashing one secret twice gives different strings, so they can't
    // be compared directly.
    if (crypto_pwhash_str_alg(hash, bytes.constData(), size_t(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool isLoginHash(const QString &hash)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\$argon2id\$v=19\$m=(\d{1,10}),t=(\d{1,10}),p=1\$[A-Za-z0-9+/]+\$[A-Za-z0-9+/]+$)"));
    // STRBYTES counts the terminating zero, which the text must leave room for.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QRegularExpressionMatch match = form.match(hash);
    if (!match.hasMatch())
        return false;
    const qulonglong memoryKiB = match.captured(1).toULongLong();
    const qulonglong passes = match.captured(2).toULongLong();
    // With 64 MiB and 2 passes as the interactive limits, this admits up to 262144 KiB and 8
    // passes. Ten digits at most cannot overflow the conversion.
    return memoryKiB <= 4 * (crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024)
           && passes <= 4 * crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

bool sameInConstantTime(const QString &a, const QString &b)
{
    if (sodium_init() < 0)
        return false;
    // Equal-length digests, so the comparison's time depends on neither text's length.
    auto digest = [](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                           reinterpret_cast<const unsigned char *>(bytes.constData()),
                           size_t(bytes.size()), nullptr, 0);
        return out;
    };
    const QByteArray da = digest(a);
    const QByteArray db = digest(b);
    return sodium_memcmp(da.constData(), db.constData(), size_t(da.size())) == 0;
}

bool verifyLoginSecret(const QString &hash, const QString &secret)
{
    if (!isLoginHash(hash) || sodium_init() < 0)
        return false;
    const QByteArray stored = hash.toLatin1();
    const QByteArray bytes = secret.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(), size_t(bytes.size())) == 0;
}
