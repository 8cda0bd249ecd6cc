#pragma once

// bcrypt hashing and verification (libxcrypt). These functions take a
// noticeable fraction of a second: call them on a worker thread, never on
// the interface thread. Thread-safe.

#include <QString>

#include <optional>

namespace inv {

// bcrypt's limit on the password, in UTF-8 bytes.
inline constexpr int kBcryptMaxPasswordBytes = 72;

bool passwordTooLong(const QString &password);

// "$2a$10$..." hash of `password` with a fresh random salt; none when bcrypt
// refuses the password (longer than 72 bytes) or the computation fails.
std::optional<QString> hashPasswordSync(const QString &password);

// Whether `password` matches `hash` ("$2a$", "$2b$" or "$2y$"). Any failure
// gives false.
bool checkPasswordSync(const QString &password, const QString &hash);

} // namespace inv
