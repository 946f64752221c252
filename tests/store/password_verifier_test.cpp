/*
 * Checks password storage from the key derivation up to the comparison with typed text. Known
 * PBKDF2 answers come first, then the text form that holds iterations, salt and key, then
 * CheckPassword with such verifiers, with damaged ones, and with stored clear text. Typed text
 * goes through Windows-1252 bytes and folding of a to z before it is compared, so the last tests
 * pin that conversion and what it refuses. The tests share just one constant verifier and no
 * files.
 */
#include "store/password_verifier.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "store/file_test_helpers.h"
#include "store/password_verifier_detail.h"

namespace cl {
namespace {

using test::Bytes;

// Published PBKDF2-HMAC-SHA-256 vectors (RFC 7914 section 11, and the widely reproduced
// "password"/"salt" set).
TEST(Pbkdf2Sha256, KnownAnswers) {
    // The length of keyHex also sets the key length asked for, at two digits a byte. The table
    // thus covers 16 bytes, less than one SHA-256 block, 32 bytes, exactly one, and 40 and 64
    // bytes, which need a second block.
    const struct {
        QByteArray password;
        QByteArray salt;
        int iterations;
        QByteArray keyHex;
    } cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef31"
         "7c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b317"
         "6a272bdebba1d078478f62b397f33c8d"},
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
        {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {Bytes("pass\0word"), Bytes("sa\0lt"), 4096, "89b69d0516f829893c696226650a8687"},
    };
    for (const auto& c : cases) {
        // The last case has NUL bytes in password and salt, so the derivation must go by the array
        // sizes and not stop at the first NUL.
        const auto key = detail::DerivePbkdf2Sha256(c.password, c.salt, c.iterations,
                                                    static_cast<int>(c.keyHex.size() / 2));
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->toHex(), c.keyHex) << c.password.constData() << " " << c.iterations;
    }
}

// Computed independently (Python hashlib) for "SECRET" with salt 00 01 ... 0f.
const QByteArray kSecretVerifier =
    "pbkdf2-sha256$10000$000102030405060708090a0b0c0d0e0f$"
    "1ad805d6d793dbec714d1c82a28c8b9d7a2c1f20711f0ad126d82c42de107411";

TEST(PasswordVerifier, FormatMatchesAnIndependentDerivation) {
    QByteArray salt;
    // Gives the bytes 00 to 0f, the salt inside kSecretVerifier. As the whole text is compared,
    // the test also pins kVerifierIterations to 10000.
    for (int i = 0; i < 16; ++i) salt.append(static_cast<char>(i));
    EXPECT_EQ(detail::FormatVerifier("SECRET", salt, kVerifierIterations), kSecretVerifier);
}

// The verifier was made from "SECRET", so typed text has to be upper-cased before the key is
// derived. Blanks and tabs are part of the password and are not trimmed.
TEST(PasswordVerifier, StoredVerifierMatchesInAnyCaseOnly) {
    for (const char* typed : {"secret", "SECRET", "SeCrEt"}) EXPECT_TRUE(CheckPassword(QString::fromLatin1(typed), kSecretVerifier)) << typed;
    for (const char* typed : {"secret ", " secret", "secre", "secrets", "", "SECRET\t"})
        EXPECT_FALSE(CheckPassword(QString::fromLatin1(typed), kSecretVerifier)) << typed;
}

TEST(PasswordVerifier, RoundTripWithFreshSalt) {
    const QByteArray first = MakePasswordVerifier(QStringLiteral("Hello World 1"));
    const QByteArray second = MakePasswordVerifier(QStringLiteral("Hello World 1"));
    // 32 hex digits are a salt of 16 bytes, and 64 are a key of 32 bytes.
    const QRegularExpression format(QStringLiteral("^pbkdf2-sha256\\$10000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    EXPECT_TRUE(format.match(QString::fromLatin1(first)).hasMatch()) << first.constData();
    // Equal passwords give different texts because each verifier gets its own salt. The checks
    // below can therefore succeed only by reading the salt back from the stored text.
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsClearFormPassword(first));
    EXPECT_TRUE(CheckPassword(QStringLiteral("hello world 1"), first));
    EXPECT_TRUE(CheckPassword(QStringLiteral("HELLO WORLD 1"), second));
    EXPECT_FALSE(CheckPassword(QStringLiteral("HELLO WORLD 1 "), first));
    EXPECT_FALSE(CheckPassword(QStringLiteral("HELLO WORLD"), first));
}

// Only a to z are upper-cased: the bytes of other letters stay as typed (the dialogs
// upper-case their fields before they get here).
TEST(PasswordVerifier, Windows1252BytesAndAsciiCaseOnly) {
    // "CAFÉ€" as Windows-1252 bytes with salt 10 11 ... 1f (Python hashlib).
    const QByteArray verifier =
        "pbkdf2-sha256$10000$101112131415161718191a1b1c1d1e1f$"
        "d9ecd84518d540de1cddd37dc623891a933428f2e22e9806fd5af6d7603c2f98";
    EXPECT_TRUE(CheckPassword(QString::fromUtf8("CAFÉ€"), verifier));
    EXPECT_TRUE(CheckPassword(QString::fromUtf8("cafÉ€"), verifier));
    // The small é is byte E9 and the capital is C9. Neither is folded, so the derived keys differ.
    EXPECT_FALSE(CheckPassword(QString::fromUtf8("café€"), verifier));
    // Both sides become "CAF" followed by the bytes E9 and 80, so they match although the typed a,
    // f and c were small.
    EXPECT_TRUE(CheckPassword(QString::fromUtf8("café€"), MakePasswordVerifier(QString::fromUtf8("CAFé€"))));
}

// Salt and key are those of kSecretVerifier, so an entry fails for the one thing changed in it and
// not for a wrong password.
TEST(PasswordVerifier, MalformedVerifiersNeverMatch) {
    const QByteArray salt = "000102030405060708090a0b0c0d0e0f";
    const QByteArray key = "1ad805d6d793dbec714d1c82a28c8b9d7a2c1f20711f0ad126d82c42de107411";
    const auto make = [](const QByteArray& iterations, const QByteArray& s, const QByteArray& k) {
        return "pbkdf2-sha256$" + iterations + '$' + s + '$' + k;
    };
    // The count has one accepted spelling, with no sign, blank, leading zero or exponent, and an
    // upper limit. 4294967296 is 2 to the power 32 and would wrap to 0 in 32 bits. Salt and key
    // must have their exact length in lower-case hex digits, and nothing may follow the key.
    const QByteArray malformed[] = {
        make("0", salt, key),
        make("10000001", salt, key),
        make("4294967296", salt, key),
        make("2000000000", salt, key),  // would take many minutes if it were run
        make("99999999999999999999", salt, key),
        make("-10000", salt, key),
        make("+10000", salt, key),
        make("010000", salt, key),
        make("1e4", salt, key),
        make(" 10000", salt, key),
        make("", salt, key),
        make("10000", salt.toUpper(), key),
        make("10000", salt, key.toUpper()),
        make("10000", salt.left(30), key),
        make("10000", salt + "00", key),
        make("10000", salt, key.left(62)),
        make("10000", salt, key + "0"),
        make("10000", "g" + salt.mid(1), key),
        make("10000", salt, key) + "$",
        make("10000", salt, key) + " ",
        "pbkdf2-sha256$10000$" + salt,
        "pbkdf2-sha256$",
        "pbkdf2-sha256$$$",
    };
    for (const QByteArray& stored : malformed) {
        EXPECT_FALSE(CheckPassword(QStringLiteral("secret"), stored)) << stored.constData();
        // A damaged verifier must not fall back to being compared as clear text. If it did, typing
        // this prefix would match the entry that consists of nothing else.
        EXPECT_FALSE(CheckPassword(QStringLiteral("pbkdf2-sha256$"), stored)) << stored.constData();
        EXPECT_FALSE(detail::ParseVerifier(stored).has_value()) << stored.constData();
        EXPECT_FALSE(IsClearFormPassword(stored));
    }
    // The unchanged parts do match, which shows that the refusals above come from the changes.
    EXPECT_TRUE(CheckPassword(QStringLiteral("secret"), make("10000", salt, key)));
}

// An empty stored value means that no password is set. A blank is already a different password,
// and the empty value does not count as clear text either.
TEST(PasswordVerifier, EmptyStoredMatchesOnlyEmpty) {
    EXPECT_TRUE(CheckPassword(QString(), QByteArray()));
    EXPECT_FALSE(CheckPassword(QStringLiteral("a"), QByteArray()));
    EXPECT_FALSE(CheckPassword(QStringLiteral(" "), QByteArray()));
    EXPECT_FALSE(IsClearFormPassword(QByteArray()));
}

TEST(ClearFormPassword, MatchesInAnyCaseWithEveryCharacter) {
    // A comparison cut to 8 characters would accept "OPEN SES", which is tried below.
    const QByteArray stored = "Open Sesame 12345678";  // 20 characters, longer than 8
    EXPECT_TRUE(IsClearFormPassword(stored));
    for (const char* typed : {"OPEN SESAME 12345678", "open sesame 12345678", "oPEN sESAME 12345678"})
        EXPECT_TRUE(CheckPassword(QString::fromLatin1(typed), stored)) << typed;
    for (const char* typed : {"OPEN SES", "OPEN SESAME 1234567", "OPEN SESAME 12345678 ", "OPEN SESAME 12345679"})
        EXPECT_FALSE(CheckPassword(QString::fromLatin1(typed), stored)) << typed;
    // The stored text is Windows-1252 bytes; only a to z fold.
    EXPECT_TRUE(CheckPassword(QString::fromUtf8("PRÊT€"), "pr\xcat\x80"));
    // The stored byte EA is ê and the typed Ê is CA. As accented letters do not fold, the two
    // differ.
    EXPECT_FALSE(CheckPassword(QString::fromUtf8("PRÊT€"), "pr\xeat\x80"));
    // Characters outside Windows-1252 must make the check fail. Replaced by question marks, they
    // would match this stored text.
    EXPECT_FALSE(CheckPassword(QString::fromUtf8("中文"), "??"));
}

// A refusal is an empty optional, while empty text converts to an empty array, so callers can tell
// the two apart. Positions 81 and 9d have no character in Windows-1252 and are refused, not passed
// through; from a0 to ff the byte equals the code point.
TEST(Windows1252, ConvertsOrRefuses) {
    const struct {
        QString text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {QStringLiteral("abc XYZ 09"), QByteArray("abc XYZ 09")},
        {QString::fromUtf8("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"),
         QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8e\x91\x92\x93\x94\x95\x96\x97\x98\x99"
                    "\x9a\x9b\x9c\x9e\x9f")},
        {QString::fromUtf8("\u00a0é\u00ff"), QByteArray("\xa0\xe9\xff")},
        {QString(QChar(0x81)), std::nullopt},
        {QString(QChar(0x9d)), std::nullopt},
        {QString::fromUtf8("中"), std::nullopt},
        {QString::fromUtf8("a😀"), std::nullopt},
        {QString(), QByteArray()},
    };
    for (const auto& c : cases) EXPECT_EQ(ToWindows1252(c.text), c.bytes) << c.text.toStdString();
    EXPECT_TRUE(IsPasswordText(QString::fromUtf8("Pass wörd €1")));
    EXPECT_FALSE(IsPasswordText(QString::fromUtf8("Пароль")));
    EXPECT_FALSE(IsPasswordText(QStringLiteral("tab\there")));
    // Text that cannot be converted gives an empty verifier. Callers must not store that result,
    // because CheckPassword takes an empty stored value as matching an empty entry.
    EXPECT_TRUE(MakePasswordVerifier(QString::fromUtf8("Пароль")).isEmpty());
}

}  // namespace
}  // namespace cl
