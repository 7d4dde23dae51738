/*
 * Seals short secrets into text that can be stored, and opens them again, through one protector
 * shared by the whole program. secretProtector creates it on first use: the DPAPI one on Windows,
 * the libsodium one elsewhere. The latter loads its key file at the first need and keeps the key
 * in memory; only sealing may create a missing key. Failures come back as an empty optional.
 */
#include "secret_protector.h"

#include "platform/private_file.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#ifdef Q_OS_WIN
std::unique_ptr<SecretProtector> makeDpapiProtector();
#endif

namespace {

#ifndef Q_OS_WIN
// "sbox1:" + base64(nonce | MAC | ciphertext), sealed with a 32-byte key kept in the
// user's configuration folder (folder 0700, file 0600).
class SodiumProtector final : public SecretProtector
{
public:
    std::optional<QString> protect(const QString &plain) override
    {
        if (!loadKey(true))
            return std::nullopt;
        const QByteArray message = plain.toUtf8();
        // The parts lie one after another: 24 bytes of nonce, 16 of MAC, then the ciphertext. A
        // text of 5 bytes makes a box of 45, which is 60 characters in base64 and 66 with the
        // prefix.
        QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
                       Qt::Uninitialized);
        auto *nonce = reinterpret_cast<unsigned char *>(box.data());
        // A nonce must not be used twice with the same key. A fresh random one each time also
        // makes equal texts look different once sealed.
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(message.constData()),
                              size_t(message.size()), nonce, m_key);
        return QString::fromLatin1(PREFIX) + QString::fromLatin1(box.toBase64());
    }

    std::optional<QString> unprotect(const QString &stored) override
    {
        // The key is not created here: a new one could not open anything sealed earlier.
        if (!isProtected(stored) || !loadKey(false))
            return std::nullopt;
        const auto decoded = QByteArray::fromBase64Encoding(
            stored.mid(int(qstrlen(PREFIX))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        const QByteArray &box = *decoded;
        const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        // A box of exactly this size is valid and holds an empty text; a shorter one would make
        // the message size negative.
        if (box.size() < overhead)
            return std::nullopt;
        QByteArray message(box.size() - overhead, Qt::Uninitialized);
        const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
        // The MAC is checked before anything is decrypted, so a wrong key or a changed byte ends
        // in a failure and not in garbled text.
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                       nonce + crypto_secretbox_NONCEBYTES,
                                       size_t(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                       m_key) != 0)
            return std::nullopt;
        return QString::fromUtf8(message);
    }

    bool isProtected(const QString &stored) const override
    {
        return stored.startsWith(QLatin1String(PREFIX));
    }

    // sodium_memzero is used because a plain memset on memory about to be freed may be optimised
    // away.
    ~SodiumProtector() override { sodium_memzero(m_key, sizeof m_key); }

private:
    static constexpr char PREFIX[] = "sbox1:";

    static QString keyPath()
    {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        return QDir(base).filePath(QStringLiteral("Halvane/secret.key"));
    }

    bool loadKey(bool create)
    {
        if (m_haveKey)
            return true;
        // sodium_init returns 1 when it has already run, so only a negative value is a failure.
        if (sodium_init() < 0)
            return false;
        const QString path = keyPath();
        if (const platform::RegularFile read = platform::readRegularFile(path, sizeof m_key);
            read.failure == platform::RegularFile::Failure::None) {
            // A file of the wrong length is refused and left as it is. A longer one already fails
            // as too large and stops at the existence check below.
            if (read.bytes.size() != qsizetype(sizeof m_key))
                return false;
            memcpy(m_key, read.bytes.constData(), sizeof m_key);
            m_haveKey = true;
            return true;
        }
        // Anything else standing there (a pipe, a device) counts as no key but is never
        // replaced: only a missing file makes way for a new key.
        if (!create || QFileInfo::exists(path))
            return false;
        QByteArray key(sizeof m_key, Qt::Uninitialized);
        randombytes_buf(key.data(), size_t(key.size()));
        QString error;
        // The key is saved before it is used, so nothing is ever sealed with a key that would be
        // gone after a restart.
        if (!platform::writePrivateFile(path, key, &error))
            return false;
        memcpy(m_key, key.constData(), sizeof m_key);
        sodium_memzero(key.data(), size_t(key.size()));
        m_haveKey = true;
        return true;
    }

    // Holds zeros until m_haveKey is set, so loadKey must succeed before it is used.
    unsigned char m_key[crypto_secretbox_KEYBYTES] = {};
    bool m_haveKey = false;
};
#endif

std::unique_ptr<SecretProtector> &protectorSlot()
{
    static std::unique_ptr<SecretProtector> protector;
    return protector;
}

} // namespace

SecretProtector &secretProtector()
{
    auto &slot = protectorSlot();
    if (!slot) {
#ifdef Q_OS_WIN
        slot = makeDpapiProtector();
#else
        slot = std::make_unique<SodiumProtector>();
#endif
    }
    return *slot;
}

void setSecretProtector(std::unique_ptr<SecretProtector> protector)
{
    // Destroys the previous protector, so references handed out before are no longer valid. After
    // a null pointer the next secretProtector call builds the default again.
    protectorSlot() = std::move(protector);
}
