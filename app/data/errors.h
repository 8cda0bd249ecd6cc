#pragma once

// Error types of the data layer and the outcome of a write action as the
// pages receive it. Errors are raised only inside the data layer (worker
// thread); ActionResult values cross to the interface thread.

#include <QString>

#include <exception>
#include <optional>

class QWidget;

namespace inv {

// Outcome of a write action: ok flag, message key, detail appended after the
// translated message, and an optional value (new voucher id, item count...).
struct ActionResult
{
    bool ok = false;
    QString messageKey;
    QString detail;
    std::optional<qint64> value;

    static ActionResult success(const QString &key, std::optional<qint64> value = std::nullopt)
    {
        return {true, key, QString(), value};
    }
    static ActionResult failure(const QString &key, const QString &detail = QString())
    {
        return {false, key, detail, std::nullopt};
    }
    friend bool operator==(const ActionResult &, const ActionResult &) = default;
};

// What the user reads of a write's result: its message key translated in
// the interface language of `context`, followed by its detail. Interface
// thread.
QString resultMessage(const ActionResult &result, const QWidget *context = nullptr);

// Base of the data layer's errors: carries a message text and, for the
// few messages of the program's own that the user reads (a cancelled
// creation), the translation key the interface shows in its language.
class DataLayerError : public std::exception
{
public:
    explicit DataLayerError(QString message, QString messageKey = QString(), QString messageDetail = QString())
        : m_message(std::move(message)), m_messageKey(std::move(messageKey)),
          m_messageDetail(std::move(messageDetail)), m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    const QString &messageKey() const noexcept { return m_messageKey; }
    // What follows the key's text (version numbers, SQLite's text).
    const QString &messageDetail() const noexcept { return m_messageDetail; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_messageKey;
    QString m_messageDetail;
    QByteArray m_utf8;
};

// Any failure reported by SQLite, a missing parameter, a failed opening, or
// a feature's own short message such as "introuvable". A failure reported
// by SQLite keeps its extended result code (0 otherwise); a message the
// user reads in the interface language carries its translation key.
class DatabaseError : public DataLayerError
{
public:
    explicit DatabaseError(QString message, int sqliteCode = 0, QString messageKey = QString(),
                           QString messageDetail = QString())
        : DataLayerError(std::move(message), std::move(messageKey), std::move(messageDetail)), m_sqliteCode(sqliteCode)
    {
    }
    int sqliteCode() const noexcept { return m_sqliteCode; }

private:
    int m_sqliteCode = 0;
};

// The translation key of a common failure reported by SQLite, from its
// extended result code: a file that is not a database, a damaged file, a
// file that may not be written, a file busy or locked by another program, a
// full disk, a read or write error of the disk. "" for any other failure.
QString sqliteFailureKey(int sqliteCode);

// A database failure as the pages show it: a common failure of SQLite gets
// its own key with SQLite's text as the detail; any other gives
// `fallbackKey` alone (the error's text is not shown).
ActionResult databaseFailureResult(const DatabaseError &error, const QString &fallbackKey = QStringLiteral("err_db"));

// SQLite's text of a failure as the detail after its translated message.
QString databaseFailureDetail(const QString &message);

// Raised only by the write guard.
class AccessDenied : public DataLayerError
{
public:
    using DataLayerError::DataLayerError;
};

// A business refusal raised inside a transaction: rolls the transaction back
// and becomes the save's result.
class ActionRefused : public std::exception
{
public:
    explicit ActionRefused(ActionResult result) : m_result(std::move(result)) {}
    const ActionResult &result() const noexcept { return m_result; }
    const char *what() const noexcept override { return "action refused"; }

private:
    ActionResult m_result;
};

// Ends the current write with the failure `key` and its `detail`: raised
// before anything is written, or rolling the enclosing transaction back.
[[noreturn]] inline void refuse(const QString &key, const QString &detail = QString())
{
    throw ActionRefused(ActionResult::failure(key, detail));
}

} // namespace inv
