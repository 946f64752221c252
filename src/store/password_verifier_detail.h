#pragma once
// The pieces of the password verifier, open to the tests: key derivation with known-answer
// vectors, a verifier with a chosen salt, and the strict parser.

#include <QByteArray>
#include <optional>

namespace cl::detail {

inline constexpr int kSaltLength = 16;
inline constexpr int kKeyLength = 32;
inline constexpr int kMaxVerifierIterations = 10'000'000;

// PBKDF2 with HMAC-SHA-256; nothing when the library fails or the arguments are out of range.
std::optional<QByteArray> DerivePbkdf2Sha256(const QByteArray& password, const QByteArray& salt,
                                             int iterations, int keyLength);

// The verifier text of an already upper-cased password byte string with the given salt.
QByteArray FormatVerifier(const QByteArray& passwordBytes, const QByteArray& salt, int iterations);

struct ParsedVerifier {
    int iterations = 0;
    QByteArray salt;  // 16 bytes
    QByteArray key;   // 32 bytes
};

// "pbkdf2-sha256$<1..10000000 without leading zeros>$<32 lowercase hex>$<64 lowercase hex>";
// anything else gives nothing.
std::optional<ParsedVerifier> ParseVerifier(const QByteArray& stored);

// Upper-cases a to z only; every other byte stays.

}  // namespace cl::detail
