#pragma once

// The logged-in user and the two access checks every page and the write
// guard rely on. The process-wide session lives on the interface thread;
// database jobs carry a copy taken when they were issued.

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace inv {

// One page's pair of rights.
struct PageRights
{
    bool voir = false;
    bool modifier = false;
    friend bool operator==(const PageRights &, const PageRights &) = default;
};

using RightsMap = QHash<QString, PageRights>;

// The logged-in user; userId none means nobody is logged in.
struct Session
{
    std::optional<qint64> userId;
    QString username;
    QString rank;
    bool mustChangePassword = false;
    RightsMap rights;

    bool loggedIn() const { return userId.has_value(); }
    bool isAdmin() const;
    bool canSee(QStringView pageKey) const;
    bool canModify(QStringView pageKey) const;
};

// The process-wide session (interface thread only).
const Session &currentSession();

void startSession(bool mustChangePassword, RightsMap rights, qint64 userId, QString rank,
                  QString username);
void endSession();
// Writers of single fields: the password change and the self-rename.
void setMustChangePassword(bool value);
void setSessionUsername(QString username);

bool isAdmin();
bool canSee(QStringView pageKey);
bool canModify(QStringView pageKey);

// Whether the logged-in user may open `route` (its page is always
// available, or an administration page and the user an administrator, or
// a page the user may see).
bool canAccessRoute(const QString &route);

} // namespace inv
