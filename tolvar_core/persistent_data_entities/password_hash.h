#pragma once

#include <QByteArray>
#include <QString>

// The stored form of a password.
//
// Clients send a password either as clear text or as its normal form
// (User::passwordHashFromPassword, the unsalted SHA-1 hex), and the login
// accepts both; so the normal form is itself a working password and must not
// be stored. What is stored is
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>"
// derived from the normal form with a random 16-byte salt.
//
// Older databases hold the bare normal form (40 lower-case hex digits): such
// legacy values still verify, and needsUpgrade tells the caller to rewrite
// them with make() after a successful check.
//
// Deriving costs tens of milliseconds by design; callers where a request
// waits on it run it off the main thread.
class PasswordHash {
public:
    // 12 to 15 ms per derivation on our server machines: slow enough to make
    // guessing against a stolen database expensive (the usual minimum for
    // PBKDF2-HMAC-SHA256), fast enough for a login off the main thread.
    static constexpr int DefaultIterations = 100000;
    static constexpr int SaltSize = 16;
    static constexpr int KeySize = 32;

    // PBKDF2-HMAC-SHA256 of `secret` (RFC 8018), `keySize` bytes; empty for
    // fewer than 1 iteration or byte.
    static QByteArray deriveKey(const QByteArray &secret, const QByteArray &salt, int iterations,
                                int keySize = KeySize);

    // The stored form of a normal form. `iterations` is written into the text,
    // so verify works whatever count a value was made with.
    static QString make(const QString &normalForm, int iterations = DefaultIterations);

    // A stored form that no candidate matches, for accounts that have no
    // password here (such as users taken from the directory): a random salt
    // and a random key in the format of make(), without a derivation, so it
    // costs nothing to make. It looks real; verify rejects every candidate.
    static QString makeUnmatchable();

    // Whether what a client sent matches the stored value: its normal form
    // matches, or, when the candidate is itself 40 lower-case hex digits, the
    // candidate as sent matches. Constant-time comparisons throughout.
    static bool verify(const QString &candidate, const QString &stored);

    // True for a legacy stored value (bare normal form).
    static bool needsUpgrade(const QString &stored);

    // Exactly 40 lower-case hexadecimal digits.
    static bool isNormalForm(const QString &text);
};
