#pragma once

// bcrypt hashing and verification (libxcrypt). The *Sync functions take a
// noticeable fraction of a second: call them on a worker thread (a database
// job, a background task), never on the interface thread; they are
// thread-safe. checkPassword/hashPassword are their asynchronous forms for
// the interface thread.

#include <QString>

#include <functional>
#include <optional>

class QObject;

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

// Interface thread: runs checkPasswordSync in a background thread and calls
// `done` with the answer on the interface thread, unless `context` has been
// destroyed meanwhile.
void checkPassword(QObject *context, QString password, QString hash, std::function<void(bool)> done);

// Interface thread: runs hashPasswordSync in a background thread and calls
// `done` with the hash (none when bcrypt refused the password) on the
// interface thread, unless `context` has been destroyed meanwhile.
void hashPassword(QObject *context, QString password,
                  std::function<void(std::optional<QString>)> done);

} // namespace inv
