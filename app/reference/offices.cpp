/*
 * Lists, adds, edits and deletes offices, each tied to a service. OfficeValues turns the form into
 * a name and an optional service id, officeRefusal checks both, and params() then supplies the
 * same pair to the insert and the update. The reading queries join services to get the name shown
 * beside the office.
 */
#include "reference/offices.h"

#include "core/formatting.h"
#include "reference/referencedata.h"

namespace inv {

namespace {

struct OfficeValues
{
    QString bureau;
    std::optional<qint64> service;

    explicit OfficeValues(const FormValues &values)
        : bureau(formText(values, u"bureau")), service(formId(values, u"id_service"))
    {
    }

    // The 0 is never written: a missing service is refused by officeRefusal before either write
    // calls this.
    SqlParams params() const
    {
        return {{QStringLiteral("bureau"), bureau}, {QStringLiteral("service"), service.value_or(0)}};
    }
};

// The rules of the form, first failing one wins; `id` is 0 for a new row.
Refusal officeRefusal(AppDatabase &db, const OfficeValues &v, qint64 id)
{
    if (isBlankText(v.bureau))
        return QStringLiteral("bureaux_err_nom");
    // This must come before the duplicate check, which dereferences the service. Looking the id up
    // also catches a service deleted while the form was open.
    if (!v.service || !db.exists(u"services", u"id", *v.service))
        return QStringLiteral("bureaux_err_service");
    // The extra condition limits the comparison to one service: "Accueil" already in service 2 is
    // refused there but accepted in service 5.
    if (db.isDuplicate(u"bureaux", u"bureau", v.bureau, id, u" AND id_service = :service",
                       {{QStringLiteral("service"), *v.service}}))
        return QStringLiteral("bureaux_err_existe");
    return std::nullopt;
}

} // namespace

TextRows loadOffices(AppDatabase &db)
{
    // An inner join: an office whose service row no longer exists would not be listed.
    return db.queryAll(u"SELECT b.id, b.bureau, b.id_service, s.nom AS service FROM bureaux b "
                       u"JOIN services s ON s.id = b.id_service ORDER BY b.id DESC");
}

QString officeLabel(const QString &office, const QString &service)
{
    return isolateData(office) + QStringLiteral(" - ") + isolateData(service);
}

// Sorted by service first, although the label starts with the office, so the offices of one
// service stay together.
FieldOptions officeOptions(AppDatabase &db)
{
    return queryOptions(db,
                        u"SELECT b.id, b.bureau, s.nom AS service FROM bureaux b "
                        u"JOIN services s ON s.id = b.id_service ORDER BY s.nom, b.bureau",
                        [](const TextRow &row) { return officeLabel(row[u"bureau"], row[u"service"]); });
}

ActionResult insertOffice(AppDatabase &db, const FormValues &values)
{
    const OfficeValues v(values);
    return validateThenWrite(
        okAdded(), [&] { return officeRefusal(db, v, 0); },
        [&] { db.execute(u"INSERT INTO bureaux (id_service, bureau) VALUES (:service, :bureau)", v.params()); });
}

ActionResult updateOffice(AppDatabase &db, qint64 id, const FormValues &values)
{
    const OfficeValues v(values);
    return validateThenWrite(
        okModified(), [&] { return officeRefusal(db, v, id); },
        [&] {
            // The id is added only here, as the insert uses the same parameters and has no :id.
            SqlParams params = v.params();
            params.insert(QStringLiteral("id"), id);
            executeOnRow(db, u"UPDATE bureaux SET id_service = :service, bureau = :bureau WHERE id = :id", params);
        });
}

ActionResult removeOffice(AppDatabase &db, qint64 id)
{
    // One row in one of these tables is enough to refuse, with the same key whichever it is.
    return removeUnreferenced(db, id,
                              {{u"decharges", u"id_bureau"},
                               {u"retours", u"id_bureau"},
                               {u"reformes_details", u"id_bureau"}},
                              QStringLiteral("bureaux_err_utilise"), u"DELETE FROM bureaux WHERE id = :id");
}

} // namespace inv
