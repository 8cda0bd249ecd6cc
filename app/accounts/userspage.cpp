/*
 * Describes the accounts page to the generic list page as a set of keys, columns, form fields and
 * callbacks. Rows go from loadUserRows to the columns, the search text and the edit form;
 * submitted values go through the insert or update callback to createUser or updateUser, which
 * apply the rules. The form, its prefilled values and those callbacks share the field keys
 * username, password, rank and changer_mdp, so a key has to be renamed in all of them together.
 */
#include "accounts/userspage.h"

#include "accounts/users.h"
#include "common/entitylistpage.h"
#include "core/appstate.h"
#include "core/formatting.h"
#include "core/session.h"
#include "core/threadannotations.h"
#include "core/translations.h"
#include "frame/navigation.h"

namespace inv {

namespace {

const QColor kRightsColor(0x0D, 0xCA, 0xF0);

// The same two ranks as isGrantableRank in users.cpp: here the test only chooses what the form
// shows, there it decides what may be stored. A new rank has to be added to both and to the
// options in userFields.
bool isGrantable(const QString &rank)
{
    return rank == u"admin" || rank == u"user";
}

// A stored date that cannot be parsed is shown as it stands instead of being dropped.
QString createdText(const TextRow &row)
{
    const QString stored = row[u"created_at"];
    const std::optional<QDateTime> parsed = parseDateTime(stored);
    return parsed ? formatDateTime(*parsed) : stored;
}

ListColumn column(const char16_t *headerKey, std::function<QString(const TextRow &)> value, bool isolate = false,
                  bool translate = false)
{
    return ListColumn{QString::fromUtf16(headerKey), std::move(value), isolate, std::nullopt, translate};
}

FormFieldSpec field(const char16_t *key, const char16_t *labelKey, const char16_t *elementKey)
{
    FormFieldSpec definition;
    definition.key = QString::fromUtf16(key);
    definition.labelKey = QString::fromUtf16(labelKey);
    definition.elementKey = QString::fromUtf16(elementKey);
    return definition;
}

// The user form: username, password (labelled for a new account or for a
// change), rank and the must-change flag.
FormFields userFields(bool editing)
{
    FormFieldSpec password = field(u"password", editing ? u"users_nouveau_mdp" : u"users_mdp", u"user_password");
    password.inputKind = InputKind::Password;
    if (editing)
        password.helperKey = QStringLiteral("users_mdp_aide");
    FormFieldSpec rank = field(u"rank", u"col_rang", u"user_rang");
    // Each pair holds the stored rank, then the key of its label; translateOptions below has the
    // label looked up.
    rank.options = FieldOptions{{QStringLiteral("admin"), QStringLiteral("role_admin")},
                                {QStringLiteral("user"), QStringLiteral("role_user")}};
    rank.translateOptions = true;
    FormFieldSpec mustChange = field(u"changer_mdp", u"users_changer_mdp", u"user_changer_mdp");
    mustChange.isCheck = true;
    return {field(u"username", u"col_username", u"user_username"), password, rank, mustChange};
}

// A value missing from the form reads as an empty string and so counts as unchecked.
bool checked(const FormValues &values)
{
    return values.value(QStringLiteral("changer_mdp")) == u"1";
}

} // namespace

EntityListConfig usersPageConfig()
{
    EntityListConfig config;
    config.pageKey = QStringLiteral("users");
    config.titleKey = QStringLiteral("users_titre");
    config.searchHintKey = QStringLiteral("users_recherche");
    config.addLabelKey = QStringLiteral("users_ajouter");
    config.emptyKey = QStringLiteral("users_aucun");
    config.columns = {
        column(u"col_username", [](const TextRow &row) { return row[u"username"]; }),
        column(u"col_rang", [](const TextRow &row) { return QStringLiteral("role_") + row[u"rank"]; }, false, true),
        column(u"col_creation", createdText, true),
    };
    // Found by its id, name and rank, stored ("user") or translated.
    config.searchText = [](const TextRow &row) {
        // For account 7, named marie, with rank user, the text is "7 marie user " followed by the
        // translation of role_user.
        const QString rank = row[u"rank"];
        return row[u"id"] + u' ' + row[u"username"] + u' ' + rank + u' ' + inv::tr(QStringLiteral("role_") + rank);
    };
    config.load = loadUserRows;
    config.formFields = [](AppDatabase &) { return userFields(false); };
    config.editFormFields = [](AppDatabase &) { return userFields(true); };
    // A new account starts with the lesser rank and the must-change flag on, unless the
    // administrator chooses otherwise in the form.
    config.addDefaults = [](AppDatabase &) {
        return FormValues{{QStringLiteral("rank"), QStringLiteral("user")}, {QStringLiteral("changer_mdp"), QStringLiteral("1")}};
    };
    config.editValues = [](const TextRow &row) {
        const QString rank = row[u"rank"];
        // No password is filled in: the field starts empty and, left so, makes updateUser keep the
        // stored hash. A rank outside the two options is shown as "user", and saving the form
        // unchanged then submits that rank.
        return FormValues{{QStringLiteral("username"), row[u"username"]},
                          {QStringLiteral("rank"), isGrantable(rank) ? rank : QStringLiteral("user")},
                          {QStringLiteral("changer_mdp"), row[u"changer_mdp"] == u"1" ? QStringLiteral("1") : QStringLiteral("0")}};
    };
    config.insert = [](AppDatabase &db, const FormValues &values) {
        return createUser(db, values.value(QStringLiteral("username")), values.value(QStringLiteral("password")),
                          values.value(QStringLiteral("rank")), checked(values));
    };
    config.update = [](AppDatabase &db, qint64 id, const FormValues &values) {
        const UserUpdateResult outcome =
            updateUser(db, id, values.value(QStringLiteral("username")), values.value(QStringLiteral("password")),
                       values.value(QStringLiteral("rank")), checked(values));
        // The session's name follows a self-rename even when the page has
        // closed before the answer: handed to the application state, ahead
        // of the page's answer.
        if (outcome.sessionUsername) {
            // The name is copied into the callback because `outcome` may be gone by the time it
            // runs.
            invokeHandedOver(&AppState::instance(), [name = *outcome.sessionUsername] { setSessionUsername(name); });
        }
        return outcome.result;
    };
    // deleteUser fits the callback as it is and checks the own-account rule itself, so the rule
    // does not depend on the button being hidden.
    config.remove = deleteUser;
    config.rowLabel = [](const TextRow &row) { return row[u"username"]; };
    config.extraActions = [](const TextRow &row) {
        QList<ExtraAction> actions;
        if (row[u"rank"] != u"admin") {
            // The handler takes the row as its parameter `r` instead of capturing `row`, a
            // reference that need not outlive this call.
            actions.append(ExtraAction{QStringLiteral("droits_"), QStringLiteral("shield"), kRightsColor,
                                       QStringLiteral("users_droits"), [](QWidget *page, const TextRow &r) {
                                           openRoute(page, QStringLiteral("/droits"), r[u"id"].toLongLong());
                                       }});
        }
        return actions;
    };
    config.extraActionsAfterEdit = true;
    // One's own account has no delete button.
    config.deletable = [](const TextRow &row) { return currentSession().userId != row[u"id"].toLongLong(); };
    config.deleteSentenceKey = QStringLiteral("users_confirmer_suppr");
    config.reloadAfterDelete = false;
    config.addButtonKey = QStringLiteral("users_ajouter");
    config.addTitleKey = QStringLiteral("users_ajouter_titre");
    config.editTitleKey = QStringLiteral("users_modifier_titre");
    config.formKeys = FormKeys{QStringLiteral("dialogue_utilisateur"), QStringLiteral("user_annuler"),
                               QStringLiteral("user_enregistrer")};
    config.formWidth = 420;
    return config;
}

QWidget *createUsersPage()
{
    return EntityListPage::create(usersPageConfig());
}

} // namespace inv
