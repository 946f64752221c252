// The only code that includes OpenSSL. Plaintext password bytes live in buffers of this file
// only and are wiped before they are released; nothing here logs or keeps a password.
#include "store/password_verifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QList>
#include <array>

#include "store/password_verifier_detail.h"
#include "store/text.h"

namespace cl {
namespace {

const QByteArray kVerifierPrefix = QByteArrayLiteral("pbkdf2-sha256$");

// Wipes a byte buffer when it goes out of scope.
class WipeOnExit {
public:
    explicit WipeOnExit(QByteArray& bytes) : bytes_(bytes) {}
    // data() detaches a shared QByteArray before the wipe, so the guarded buffer has to be the
    // sole holder of its bytes for the plaintext itself to be overwritten.
    ~WipeOnExit() {
        if (!bytes_.isEmpty()) OPENSSL_cleanse(bytes_.data(), static_cast<size_t>(bytes_.size()));
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    QByteArray& bytes_;
};

// Windows-1252 bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and 0xA0 to 0xFF map to themselves; the rest is looked up by position, so U+20AC at index
// 0 becomes 0x80. U+0081 is in neither range nor table and gives nothing.
std::optional<char> Windows1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

// Upper-case digits are refused, which matches the lower-case output of toHex in FormatVerifier.
std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

// The length test comes first because it keeps the index 2 * i + 1 inside the text: 16 bytes need
// exactly 32 digits.
std::optional<QByteArray> ParseHex(QByteArrayView hex, qsizetype byteCount) {
    if (hex.size() != byteCount * 2) return std::nullopt;
    QByteArray bytes(byteCount, '\0');
    for (qsizetype i = 0; i < byteCount; ++i) {
        const auto high = HexDigit(hex[2 * i]);
        const auto low = HexDigit(hex[2 * i + 1]);
        if (!high || !low) return std::nullopt;
        bytes[i] = static_cast<char>(*high * 16 + *low);
    }
    return bytes;
}

// Eight digits reach at most 99999999, so the sum cannot overflow an int before the upper limit is
// tested. Refusing a leading zero also rules out a count of 0.
std::optional<int> ParseIterations(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 8 || text[0] == '0') return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > detail::kMaxVerifierIterations) return std::nullopt;
    return value;
}

}  // namespace

namespace detail {

std::optional<QByteArray> DerivePbkdf2Sha256(const QByteArray& password, const QByteArray& salt,
                                             int iterations, int keyLength) {
    if (iterations < 1 || keyLength < 1) return std::nullopt;
    QByteArray key(keyLength, '\0');
    // Both lengths are passed explicitly, so zero bytes inside the salt count like any others.
    // OpenSSL reports success as 1.
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), keyLength,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return std::nullopt;
    return key;
}

// Writes the layout that ParseVerifier reads back; a failed derivation gives an empty text, which
// callers must treat as failure.
QByteArray FormatVerifier(const QByteArray& passwordBytes, const QByteArray& salt, int iterations) {
    const auto key = DerivePbkdf2Sha256(passwordBytes, salt, iterations, kKeyLength);
    if (!key) return {};
    return kVerifierPrefix + QByteArray::number(iterations) + '$' + salt.toHex() + '$' + key->toHex();
}

std::optional<ParsedVerifier> ParseVerifier(const QByteArray& stored) {
    if (!stored.startsWith(kVerifierPrefix)) return std::nullopt;
    const QList<QByteArray> parts = stored.mid(kVerifierPrefix.size()).split('$');
    // With the prefix cut off, exactly the count, salt and key remain; a missing or additional '$'
    // changes the number of parts and is refused.
    if (parts.size() != 3) return std::nullopt;
    const auto iterations = ParseIterations(parts[0]);
    auto salt = ParseHex(parts[1], kSaltLength);
    auto key = ParseHex(parts[2], kKeyLength);
    if (!iterations || !salt || !key) return std::nullopt;
    return ParsedVerifier{*iterations, std::move(*salt), std::move(*key)};
}

}  // namespace detail

std::optional<QByteArray> ToWindows1252(const QString& text) {
    QByteArray bytes;
    // Each UTF-16 unit yields one byte, so this reservation is enough and no regrowth leaves a
    // partial password behind in released memory.
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const auto byte = Windows1252Byte(c.unicode());
        if (!byte) {
            // The bytes converted before the unsuitable character are already part of a password,
            // so they are wiped too.
            WipeOnExit wipe(bytes);
            return std::nullopt;
        }
        bytes.append(*byte);
    }
    return bytes;
}

// Stricter than ToWindows1252, which converts control characters such as a tab or 0x7F; here they
// are refused. An empty text passes.
bool IsPasswordText(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || !Windows1252Byte(u)) return false;
    }
    return true;
}

QByteArray MakePasswordVerifier(const QString& password) {
    auto converted = ToWindows1252(password);
    if (!converted) return {};
    QByteArray bytes = UpperAsciiLetters(std::move(*converted));
    // Set up before the salt is drawn, so that the early return on a random source failure wipes
    // the password as well.
    WipeOnExit wipe(bytes);
    QByteArray salt(detail::kSaltLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), detail::kSaltLength) != 1) return {};
    return detail::FormatVerifier(bytes, salt, kVerifierIterations);
}

bool CheckPassword(const QString& typed, const QByteArray& stored) {
    // An empty stored text means no password is set, and only an empty entry matches it.
    if (stored.isEmpty()) return typed.isEmpty();
    auto converted = ToWindows1252(typed);
    if (!converted) return false;
    QByteArray bytes = UpperAsciiLetters(std::move(*converted));
    WipeOnExit wipe(bytes);

    // The prefix alone picks the branch. A malformed verifier ends here with false; if it went on
    // to the clear comparison, typing the stored text itself would match.
    if (stored.startsWith(kVerifierPrefix)) {
        const auto verifier = detail::ParseVerifier(stored);
        if (!verifier) return false;
        // Salt and iteration count come from the stored text, so verifiers made with another count
        // still match after kVerifierIterations changes.
        const auto key = detail::DerivePbkdf2Sha256(bytes, verifier->salt, verifier->iterations,
                                                    detail::kKeyLength);
        // CRYPTO_memcmp takes the same time wherever the first difference lies. ParseVerifier has
        // ensured that the stored key has kKeyLength bytes.
        return key && CRYPTO_memcmp(key->constData(), verifier->key.constData(), detail::kKeyLength) == 0;
    }

    QByteArray clear = UpperAsciiLetters(stored);
    WipeOnExit wipeClear(clear);
    // The sizes must agree first, since the comparison reads the same number of bytes from both
    // buffers.
    return clear.size() == bytes.size() &&
           CRYPTO_memcmp(clear.constData(), bytes.constData(), static_cast<size_t>(bytes.size())) == 0;
}

// Goes by the prefix only, so a malformed verifier does not count as a clear password.
bool IsClearFormPassword(const QByteArray& stored) {
    return !stored.isEmpty() && !stored.startsWith(kVerifierPrefix);
}

}  // namespace cl
