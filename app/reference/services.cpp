/*
 * Reads and writes the "services" table for its list page and for the office form. The two reads
 * are single queries. Insert and update each hand a check and a write, as two functions, to
 * validateThenWrite, while removal names the column that may still point at the service.
 */
#include "reference/services.h"

#include "reference/referencedata.h"

namespace inv {

TextRows loadServices(AppDatabase &db)
{
    // The count is a subquery, not a join with bureaux, so a service without offices stays in the
    // list with 0.
    return db.queryAll(u"SELECT s.id, s.nom, (SELECT COUNT(*) FROM bureaux b WHERE b.id_service = s.id) "
                       u"AS nb_bureaux FROM services s ORDER BY s.id DESC");
}

FieldOptions serviceOptions(AppDatabase &db)
{
    return queryOptions(db, u"SELECT id, nom FROM services ORDER BY nom",
                        [](const TextRow &row) { return row[u"nom"]; });
}

ActionResult insertService(AppDatabase &db, const FormValues &values)
{
    const QString nom = formText(values, u"nom");
    // The 0 stands where updateService passes the row's id, as a new service has none yet.
    return validateThenWrite(
        okAdded(), [&] { return nameRefusal(db, u"services", nom, 0); },
        [&] { db.execute(u"INSERT INTO services (nom) VALUES (:nom)", {{QStringLiteral("nom"), nom}}); });
}

ActionResult updateService(AppDatabase &db, qint64 id, const FormValues &values)
{
    const QString nom = formText(values, u"nom");
    return validateThenWrite(
        okModified(), [&] { return nameRefusal(db, u"services", nom, id); },
        [&] {
            executeOnRow(db, u"UPDATE services SET nom = :nom WHERE id = :id",
                         {{QStringLiteral("nom"), nom}, {QStringLiteral("id"), id}});
        });
}

ActionResult removeService(AppDatabase &db, qint64 id)
{
    // The pair names the table and the column that refer to a service, bureaux.id_service.
    return removeUnreferenced(db, id, {{u"bureaux", u"id_service"}}, QStringLiteral("services_err_utilise"),
                              u"DELETE FROM services WHERE id = :id");
}

} // namespace inv
