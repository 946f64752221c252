#pragma once
// Saver password verifiers: "pbkdf2-sha256$<iterations>$<salt hex 32>$<key hex 64>".
// Passwords are compared on upper-case text (a to z only), taken as Windows-1252 bytes.

#include <QByteArray>
#include <QString>
#include <optional>

namespace cl {

inline constexpr int kPasswordMaxLength = 20;
inline constexpr int kVerifierIterations = 10000;

// The password's bytes in Windows-1252, or nothing when a character has no such byte.
std::optional<QByteArray> ToWindows1252(const QString& text);

// Whether every character of text can be typed into a password field.
bool IsPasswordText(const QString& text);

// A new verifier with a fresh random salt. Empty when the random source fails or the
// text is no Windows-1252 text (callers never store an empty verifier for a password).
QByteArray MakePasswordVerifier(const QString& password);

// True when typed is the password that stored holds (empty, a verifier, or an old clear
// password). A malformed verifier never matches.
bool CheckPassword(const QString& typed, const QByteArray& stored);

// Whether stored is a password of the old clear form (to be replaced after a match).
bool IsClearFormPassword(const QByteArray& stored);

}  // namespace cl
