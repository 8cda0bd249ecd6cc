#pragma once

// Error types of the data layer and the outcome of a write action as the
// pages receive it. Errors are raised only inside the data layer (worker
// thread); ActionResult values cross to the interface thread.

#include <QString>

#include <exception>
#include <optional>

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

// Base of the data layer's errors: carries a message text.
class DataLayerError : public std::exception
{
public:
    explicit DataLayerError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Any failure reported by SQLite, a missing parameter, a failed opening, or
// a feature's own short message such as "introuvable". A failure reported
// by SQLite keeps its extended result code (0 otherwise).
class DatabaseError : public DataLayerError
{
public:
    explicit DatabaseError(QString message, int sqliteCode = 0)
        : DataLayerError(std::move(message)), m_sqliteCode(sqliteCode)
    {
    }
    int sqliteCode() const noexcept { return m_sqliteCode; }

private:
    int m_sqliteCode = 0;
};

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

} // namespace inv
