/*
 * Turns text into a printable encrypted form with the Windows data protection API, and back.
 * protect() goes from UTF-8 bytes to blob to prefixed base64, and unprotect() takes the same steps
 * in reverse, but only for text that isProtected() recognises. A failed system call, or text
 * without the prefix, gives nullopt.
 */
#include "secret_protector.h"

#include <windows.h>
#include <dpapi.h>

namespace {

// "dpapi1:" + base64 of the blob that CryptProtectData gives for the current user.
class DpapiProtector final : public SecretProtector
{
public:
    std::optional<QString> protect(const QString &plain) override
    {
        QByteArray message = plain.toUtf8();
        DATA_BLOB in{DWORD(message.size()), reinterpret_cast<BYTE *>(message.data())};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        // Copied before LocalFree, because the system allocated the blob and the pointer is dead
        // afterwards.
        const QByteArray blob(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
        LocalFree(out.pbData);
        return QString::fromLatin1(PREFIX) + QString::fromLatin1(blob.toBase64());
    }

    std::optional<QString> unprotect(const QString &stored) override
    {
        if (!isProtected(stored))
            return std::nullopt;
        QByteArray blob = QByteArray::fromBase64(stored.mid(int(qstrlen(PREFIX))).toLatin1());
        DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE *>(blob.data())};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        const QString plain = QString::fromUtf8(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
        // The decrypted bytes are wiped while the buffer is still ours; LocalFree alone would
        // leave them in the heap.
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }

    bool isProtected(const QString &stored) const override
    {
        return stored.startsWith(QLatin1String(PREFIX));
    }

private:
    static constexpr char PREFIX[] = "dpapi1:";
};

} // namespace

std::unique_ptr<SecretProtector> makeDpapiProtector()
{
    return std::make_unique<DpapiProtector>();
}
