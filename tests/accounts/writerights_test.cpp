// Every writing operation against the rights: run by a user who may see its
// page but not modify it, and by one who may not even see it, it is refused
// with "acces_refuse" and writes nothing; the same call by an administrator
// succeeds on a fresh copy, so the refusal comes from the rights and not from
// the arguments, and leaves exactly one journal entry of its kind. The table
// must name every writer the headers declare.

#include "accounts/login.h"
#include "accounts/rights.h"
#include "accounts/users.h"
#include "backup/backup.h"
#include "core/pagetable.h"
#include "core/passwords.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/databaseworker.h"
#include "data/journal.h"
#include "data/rowstream.h"
#include "reference/categories.h"
#include "reference/establishment.h"
#include "reference/offices.h"
#include "reference/referencedata.h"
#include "reference/services.h"
#include "reference/suppliers.h"
#include "reference/units.h"
#include "stock/inventory/attribution.h"
#include "stock/inventory/itemlabels.h"
#include "stock/inventory/register.h"
#include "stock/monitoring/expiryalerts.h"
#include "stock/movements/availability.h"
#include "stock/movements/itemassignment.h"
#include "stock/movements/movementhistory.h"
#include "stock/movements/movements.h"
#include "stock/products/products.h"
#include "stock/purchases/purchasehistory.h"
#include "stock/purchases/purchases.h"
#include "support/referencetesting.h"
#include "support/testsupport.h"
#include "stock/movements/movementfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace inv;
using invtest::form;

namespace {

// Runs a table of write calls under sessions of different rights and compares the database, the
// backup folder and the journal before and after. A row's arrange step prepares data on a fresh
// Seed and returns a Call, so that what happens before the call stays out of the comparison. The
// first test runs the call on one seed for two restricted users, then arranges it anew on a second
// seed for an administrator, or for the plain user where the write concerns the caller's own
// account. The second test scans the application's headers and matches the functions found there
// with the names in the table, in both directions.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// What a writer needs of the session that calls it.
enum class Need {
    Modify,        // the modify right of one of its pages
    Administrator, // an administrator (accounts, rights, backups, settings)
    OwnAccount,    // any logged-in user, on that user's own account only
    ReadsOnly,     // nothing: it checks or reads and never writes
};

// The clear text behind the hash given to accounts 2 and 3; the changePassword row passes it as
// the current password, so the seed and that row must agree on it.
const QString kOwnPassword = QStringLiteral("ancien-mdp");

// The database of one row: the movement fixture (a durable product with
// five numbered units, a consumable, two offices) with the rows the writers
// work on, written with nobody logged in; backups go to a folder of its own.
struct Seed : invtest::MovementFixture
{
    Seed()
    {
        // The backup folder is set without naming a database, so it outlives this object unless
        // the destructor clears it. It comes first so that a backup made by an arrange step
        // already lands in the temporary folder.
        setBackupFolder(backups.path());
        supplier = db().execute(u"INSERT INTO fournisseurs (nom, created_at) VALUES ('Fournisseur A', "
                                u"'2025-01-01 08:00:00')")
                       .lastInsertId;
        paperLot = buy(paper, 5);
        // buy gives the id of the purchase line; the deletion and edit rows need the voucher that
        // owns it, which is looked up here.
        purchase = db().queryScalar(u"SELECT id_achat FROM achats_details WHERE id = :l", {{q("l"), paperLot}})
                       ->toLongLong();
        // Account 2 is the test sessions' own (invtest::userSession).
        static const QString hash = *hashPasswordSync(kOwnPassword);
        // Both accounts share one hash. It is static, so the hashing is done for the first seed
        // and reused by the later ones, of which the first test builds two per row.
        const auto account = [&](qint64 id, const char *name) {
            db().execute(u"INSERT INTO utilisateurs (id, username, password, `rank`, created_at) "
                         u"VALUES (:id, :u, :p, 'user', '2025-01-01 08:00:00')",
                         {{q("id"), id}, {q("u"), q(name)}, {q("p"), hash}});
        };
        account(2, "agent");
        account(otherUser, "karim");
    }
    // The body runs before the members are destroyed, so the setting is cleared while the
    // temporary folder still exists and does not go on naming a deleted one.
    ~Seed() { setBackupFolder({}); }

    // Finds the directory of the open database by asking SQLite, for the helpers that open the
    // same file a second time. The empty string is returned if no database named main is listed.
    QString folder()
    {
        // SQLite lists one row per attached database here, with its name and the path of its file;
        // main is the one the connection was opened on.
        for (const TextRow &row : db().queryAll(u"PRAGMA database_list")) {
            if (row[u"name"] == u"main")
                return QFileInfo(row[u"file"]).absolutePath();
        }
        return QString();
    }

    // Five reams handed over to office A, for the returns to take back.
    void paperToOfficeA()
    {
        // These are as many reams as the constructor bought: 5 bought, 5 handed over. A return of
        // one or two reams therefore stays within what office A holds.
        line(D, voucher(D, officeA), paper, 5);
    }

    // A movement voucher with one consumable line, the office holding what
    // a return or an office write-off takes.
    qint64 movement(const MovementKind &k, qint64 *lineId = nullptr)
    {
        // Kinds are told apart by address, so k must be the very object that R names; a copy with
        // equal fields would skip the hand-over.
        if (&k == &R)
            paperToOfficeA();
        // A W voucher is made with 0 in place of an office id, the other kinds with office A.
        const qint64 voucherId = voucher(k, &k == &W ? 0 : officeA);
        const qint64 made = line(k, voucherId, paper, 1);
        // The line id is an optional second result, asked for by the deleteMovementLine row; the
        // deletion of a whole voucher needs the voucher id alone.
        if (lineId)
            *lineId = made;
        return voucherId;
    }

    // A durable line of a voucher of the kind that can take item `item`
    // (handed over to office A first for a return).
    std::pair<qint64, MovementLine> durableLine(const MovementKind &k, int item)
    {
        // A return needs an item that is out, so items[item] first leaves on a D voucher and is
        // attached to its line. The line returned below is a new one on the R voucher, with
        // nothing attached yet: attaching is what saveAssignment is tested for.
        if (&k == &R) {
            const qint64 out = voucher(D, officeA);
            // A failed preparation throws and so stops the test here. Going on would run the write
            // on a seed in the wrong state and put the blame on the rights.
            if (!attach(D, out, line(D, out, pc, 1), {items[item]}).ok)
                throw std::runtime_error("hand-over not attached");
        }
        const qint64 voucherId = voucher(k, &k == &W ? 0 : officeA);
        // The pair is the voucher id and its line, the two things saveAssignment takes together.
        return {voucherId, saved(k, voucherId, line(k, voucherId, pc, 1))};
    }

    // Builds a voucher in memory without saving it. For a return it does write to the seed,
    // through the hand-over, so it has to be called while arranging and not inside the measured
    // call.
    MovementVoucher newVoucher(const MovementKind &k)
    {
        MovementVoucher v;
        v.number = k.prefix.toString() + q("90001");
        v.date = q("2025-03-05 10:00:00");
        if (&k == &R)
            paperToOfficeA();
        // The office and the motif exclude each other here: W carries a motif and no office, the
        // other kinds an office and an empty motif.
        if (&k != &W)
            v.officeId = officeA;
        v.motif = &k == &W ? q("panne") : QString();
        MovementLine l;
        l.productId = paper;
        l.productType = q("consommable");
        l.quantity = 1;
        v.lines = {l};
        return v;
    }

    // Builds an unsaved voucher of one line, 3 reams at a price of 10. Nothing reaches the
    // database until a writer is given it.
    PurchaseVoucher newPurchase()
    {
        PurchaseVoucher v;
        v.number = q("BA-90001");
        v.date = q("2025-03-05 10:00:00");
        v.supplierId = supplier;
        PurchaseLine l;
        l.productId = paper;
        l.productType = q("consommable");
        l.price = 10;
        l.quantity = 3;
        v.lines = {l};
        return v;
    }

    // Starts from the stored voucher, so its identity goes along and savePurchase changes it
    // instead of adding one. The line bought with quantity 5 becomes 7, a real difference for the
    // administrator's run to write.
    PurchaseVoucher editedPurchase()
    {
        PurchaseVoucher v = *loadPurchase(db(), purchase);
        // The fixture's purchases carry no supplier; an edited voucher needs one.
        v.supplierId = supplier;
        v.lines[0].quantity = 7;
        return v;
    }

    // Being a member, the folder exists before the constructor's body runs, which is where its
    // path is needed.
    QTemporaryDir backups;
    qint64 supplier = 0;
    qint64 paperLot = 0;
    qint64 purchase = 0;
    // The account the user administration rows act on. It differs from account 2, which the plain
    // sessions use, so those rows concern somebody else's account.
    qint64 otherUser = 3;
};

// The call of one writer, arranged on the seed, run with a given runner.
using Call = std::function<ActionResult(AppDatabase &)>;

// One row of the table. The two steps matter: arrange runs with the fixture's own database and may
// write freely, while the Call it returns runs under the session being tested and is the part that
// gets compared.
struct Writer
{
    QString name;             // the function's name as declared
    QString what;             // the case, when a function has several rows
    Need need;
    // When a row names several pages, the restricted session gets the same limited rights on all
    // of them, since one page with the full right would be enough to let the write through.
    QList<QStringView> pages; // any one of them grants the write (Need::Modify)
    std::function<Call(Seed &)> arrange;
    // A key here means the administrator gets past the rights but is stopped by another rule; the
    // test then expects this key and no write. Its default lets the other rows leave it out.
    QString adminKey = {};    // the administrator's result when not a success
};

// Writers that return no ActionResult, mapped as the pages see them.
template<class F>
ActionResult asAction(F &&write)
{
    // The tests compare ActionResult values, so a write that returns nothing, or something else,
    // runs inside runAction and has "ok" as its success key. The lambda is run at once, so
    // capturing by reference holds.
    return runAction(q("ok"), [&] { std::forward<F>(write)(); });
}

template<class F>
ActionResult inTransactionAction(AppDatabase &db, F &&write)
{
    // For functions meant to run inside a caller's transaction. They are handed t, the runner of
    // that transaction, and not db.
    return asAction([&] { db.inTransaction([&](AppDatabase &t) { write(t); }); });
}

// A connection of its own on the seed's file, held as the worker holds it.
template<class F>
ActionResult withHeld(Seed &seed, AppDatabase &db, F &&work)
{
    // slot is declared before held and so is destroyed after it, which held needs because it works
    // on slot by reference.
    std::unique_ptr<Connection> slot =
        openDatabaseFile(seed.folder(), [] { return std::optional<QString>(invtest::kAdminPassword); });
    // The connection is new but the session is the one of the runner under test, so the rights
    // being checked are still those of the restricted user or the administrator.
    HeldConnection held(slot, db.session());
    return asAction([&] { work(held); });
}

// The five simple reference tables share the same three functions, so they are described once as
// data and expanded into 5 x 3 = 15 rows; the writers that do not fit this pattern follow one by
// one.
QList<Writer> referenceWriters()
{
    struct Entity
    {
        const char *suffix;
        QStringView page;
        // These are functions of the seed because some values exist only there: an office's form
        // needs the id of a service.
        std::function<FormValues(Seed &)> values;
        std::function<qint64(Seed &)> spare; // a row nothing refers to
        // Plain function pointers, so the insert, update and remove functions of these entities
        // must keep the same signatures to fit in the table.
        ActionResult (*insert)(AppDatabase &, const FormValues &);
        ActionResult (*update)(AppDatabase &, qint64, const FormValues &);
        ActionResult (*remove)(AppDatabase &, qint64);
    };
    // The supplier's spare row is the seeded one: the fixture's purchases carry no supplier, so
    // nothing refers to it and it can be removed. The other entities create a row for the purpose.
    const Entity entities[] = {
        {"Category", u"categories", [](Seed &) { return form({{u"nom", u"Réseau"}, {u"code", u"RES"}}); },
         [](Seed &s) { return s.category(q("TMP")); }, insertCategory, updateCategory, removeCategory},
        {"Unit", u"unites", [](Seed &) { return form({{u"nom", u"Carton"}}); },
         [](Seed &s) { return s.unit(q("Boîte")); }, insertUnit, updateUnit, removeUnit},
        {"Service", u"services", [](Seed &) { return form({{u"nom", u"Comptabilité"}}); },
         [](Seed &s) { return s.service(q("Archives")); }, insertService, updateService, removeService},
        {"Office", u"bureaux",
         [](Seed &s) { return FormValues{{q("bureau"), q("Bureau C")}, {q("id_service"), QString::number(s.moyens)}}; },
         [](Seed &s) { return s.office(s.moyens, q("Bureau vide")); }, insertOffice, updateOffice, removeOffice},
        {"Supplier", u"fournisseurs",
         [](Seed &) { return form({{u"nom", u"SARL Nouvelle"}, {u"adresse", u"Oran"}, {u"telephone", u"0555"}}); },
         [](Seed &s) { return s.supplier; }, insertSupplier, updateSupplier, removeSupplier},
    };
    QList<Writer> rows;
    // The array is local to this function while the rows outlive it, so the lambdas below capture
    // e by copy; a reference would dangle once the list is returned.
    for (const Entity &e : entities) {
        const QString suffix = q(e.suffix);
        rows.append(Writer{q("insert") + suffix, {}, Need::Modify, {e.page}, [e](Seed &s) -> Call {
                         return [insert = e.insert, values = e.values(s)](AppDatabase &db) { return insert(db, values); };
                     }});
        // The spare row is created in the capture, which is evaluated while arranging. The
        // insertion is thus over before the first fingerprint and is not taken for a write of the
        // update.
        rows.append(Writer{q("update") + suffix, {}, Need::Modify, {e.page}, [e](Seed &s) -> Call {
                         return [update = e.update, id = e.spare(s), values = e.values(s)](AppDatabase &db) {
                             return update(db, id, values);
                         };
                     }});
        rows.append(Writer{q("remove") + suffix, {}, Need::Modify, {e.page}, [e](Seed &s) -> Call {
                         return [remove = e.remove, id = e.spare(s)](AppDatabase &db) { return remove(db, id); };
                     }});
    }
    // The helper is given the table and the statement and no page. The unit is new and no product
    // uses it, so the reference check passes for the administrator and the deletion goes through.
    rows.append(Writer{q("removeUnreferenced"), {}, Need::Modify, {u"unites"}, [](Seed &s) -> Call {
                     return [id = s.unit(q("Boîte"))](AppDatabase &db) {
                         return removeUnreferenced(db, id, {{u"produits", u"id_unite"}}, q("err_reference"),
                                                   u"DELETE FROM unites WHERE id = :id");
                     };
                 }});
    // Returns no ActionResult, hence asAction. The id is that of a service the fixture already
    // has, so the statement finds its row.
    rows.append(Writer{q("executeOnRow"), {}, Need::Modify, {u"services"}, [](Seed &s) -> Call {
                     return [id = s.moyens](AppDatabase &db) {
                         return asAction([&] {
                             executeOnRow(db, u"UPDATE services SET nom = 'Autre' WHERE id = :id", {{q("id"), id}});
                         });
                     };
                 }});
    rows.append(Writer{q("saveEstablishment"), {}, Need::Modify, {u"etablissement"}, [](Seed &) -> Call {
                     return [](AppDatabase &db) { return saveEstablishment(db, form({{u"nom", u"Lycée"}})); };
                 }});
    // There must be an establishment to clear, so one is saved while arranging. The journal entry
    // of that save precedes the first count and does not disturb the expected difference of one.
    rows.append(Writer{q("clearEstablishment"), {}, Need::Modify, {u"etablissement"}, [](Seed &s) -> Call {
                     if (!saveEstablishment(s.db(), form({{u"nom", u"Lycée"}})).ok)
                         throw std::runtime_error("establishment not saved");
                     return [](AppDatabase &db) { return clearEstablishment(db); };
                 }});
    // Builds a product form on the seed's category and a unit named Carton. It goes through the
    // seed to get them, so the rows call it in their captures, while arranging, and pass the
    // finished values to the writer.
    const auto product = [](Seed &s, const char *code) {
        return FormValues{{q("code"), q(code)},
                          {q("nom"), q("Chaise")},
                          {q("id_categorie"), QString::number(s.defaultCategory())},
                          {q("type"), q("consommable")},
                          {q("id_unite"), QString::number(s.unit(q("Carton")))},
                          {q("stock_initial"), q("2")},
                          {q("prix_achat"), q("10")},
                          {q("peremption_stock_initial"), QString()}};
    };
    rows.append(Writer{q("insertProduct"), {}, Need::Modify, {u"produits"}, [product](Seed &s) -> Call {
                     return [values = product(s, "PRD-000001")](AppDatabase &db) { return insertProduct(db, values); };
                 }});
    // Captures are initialised in the order written: the product is created first, then the form
    // that will replace its values.
    rows.append(Writer{q("updateProduct"), {}, Need::Modify, {u"produits"}, [product](Seed &s) -> Call {
                     return [id = s.product(q("Chaise")), values = product(s, "P-Chaise")](AppDatabase &db) {
                         return updateProduct(db, id, values);
                     };
                 }});
    rows.append(Writer{q("removeProduct"), {}, Need::Modify, {u"produits"}, [](Seed &s) -> Call {
                     return [id = s.product(q("Chaise"))](AppDatabase &db) { return removeProduct(db, id); };
                 }});
    return rows;
}

QList<Writer> purchaseAndInventoryWriters()
{
    QList<Writer> rows;
    // savePurchase has two rows because the page that grants it depends on the voucher: a new one
    // belongs to bon_achat, a stored one to historique_achat. The text in `what` also decides the
    // expected journal kind, so journalKind must be changed with it.
    rows.append(Writer{q("savePurchase"), q("new voucher"), Need::Modify, {u"bon_achat"}, [](Seed &s) -> Call {
                     return [v = s.newPurchase()](AppDatabase &db) { return savePurchase(db, v); };
                 }});
    rows.append(Writer{q("savePurchase"), q("edited voucher"), Need::Modify, {u"historique_achat"}, [](Seed &s) -> Call {
                     return [v = s.editedPurchase()](AppDatabase &db) { return savePurchase(db, v); };
                 }});
    // Called below savePurchase, this function cannot tell which page the user came from, so the
    // right on either page is enough and both are restricted in the refusal runs.
    rows.append(Writer{q("writePurchase"), {}, Need::Modify, {u"bon_achat", u"historique_achat"}, [](Seed &s) -> Call {
                     return [v = s.newPurchase()](AppDatabase &db) {
                         return inTransactionAction(db, [&](AppDatabase &t) { writePurchase(t, v); });
                     };
                 }});
    // It is in the table because it returns ActionResult from a database runner, which is what the
    // header scan looks for. As a ReadsOnly row, it is checked for leaving the data unchanged and
    // its result for the restricted users is not compared.
    rows.append(Writer{q("validatePurchase"), {}, Need::ReadsOnly, {u"bon_achat", u"historique_achat"}, [](Seed &s) -> Call {
                     return [v = s.newPurchase()](AppDatabase &db) { return validatePurchase(db, v); };
                 }});
    rows.append(Writer{q("deletePurchase"), {}, Need::Modify, {u"historique_achat"}, [](Seed &s) -> Call {
                     return [id = s.purchase](AppDatabase &db) { return deletePurchase(db, id); };
                 }});
    // Buys two units and then picks that very lot out of the product's lots by its line id, since
    // the fixture's product may have others. The choice carries two strings, one for each unit
    // bought.
    rows.append(Writer{q("attributeNumbers"), {}, Need::Modify, {u"inventorier"}, [](Seed &s) -> Call {
                     const qint64 lot = s.buy(s.pc, 2);
                     QList<LotChoice> chosen;
                     for (const InventoryLot &l : loadLots(s.db(), std::nullopt, s.pc)) {
                         if (l.lineId == lot)
                             chosen.append(LotChoice{l, true, {QString(), QString()}});
                     }
                     return [chosen](AppDatabase &db) { return attributeNumbers(db, chosen); };
                 }});
    rows.append(Writer{q("updateSerialNumber"), {}, Need::Modify, {u"registre_inventaire"}, [](Seed &s) -> Call {
                     return [id = s.items[0]](AppDatabase &db) { return updateSerialNumber(db, id, q("SN-1")); };
                 }});
    // Takes the last of the five numbered units, items[4]; the row above uses items[0], though
    // they could share one since rows do not share a seed.
    rows.append(Writer{q("deleteItem"), {}, Need::Modify, {u"registre_inventaire"}, [](Seed &s) -> Call {
                     return [id = s.items[4]](AppDatabase &db) { return deleteItem(db, id); };
                 }});
    rows.append(Writer{q("saveLabelGridKey"), {}, Need::Modify, {u"registre_inventaire", u"historique_achat"},
                 [](Seed &) -> Call {
                     return [](AppDatabase &db) { return saveLabelGridKey(db, q("2x7_99x38")); };
                 }});
    // With no page named, restrictedSession finds no table to protect and grants the modify right
    // on every group page. The call must still be refused, which shows that no page right replaces
    // being an administrator.
    rows.append(Writer{q("saveAlertDelay"), {}, Need::Administrator, {}, [](Seed &) -> Call {
                     return [](AppDatabase &db) { return saveAlertDelay(db, 12); };
                 }});
    return rows;
}

// Repeats seven writers for the three movement kinds, 21 rows, and adds two functions that only
// read.
QList<Writer> movementWriters()
{
    QList<Writer> rows;
    for (int index = 0; index < 3; ++index) {
        const MovementKind &k = movementKinds()[index];
        const QString what = k.kind.toString();
        // The index is captured and the kind looked up again while arranging. The call then refers
        // to the entry of movementKinds() itself, whose address the fixture compares with R and W,
        // so a copy of the kind would not do.
        rows.append(Writer{q("saveMovement"), what, Need::Modify, {k.voucherPage}, [index](Seed &s) -> Call {
                         const MovementKind &kind = movementKinds()[index];
                         return [&kind, v = s.newVoucher(kind)](AppDatabase &db) { return saveMovement(db, kind, v); };
                     }});
        // As with writePurchase, either page grants it: the voucher page for a new movement, the
        // history page for a stored one.
        rows.append(Writer{q("writeMovement"), what, Need::Modify, {k.voucherPage, k.historyPage}, [index](Seed &s) -> Call {
                         const MovementKind &kind = movementKinds()[index];
                         return [&kind, v = s.newVoucher(kind)](AppDatabase &db) {
                             return inTransactionAction(db, [&](AppDatabase &t) { writeMovement(t, kind, v); });
                         };
                     }});
        // The lambda is mutable because validateMovement works on the voucher it is given, and a
        // captured value is const in an ordinary lambda.
        rows.append(Writer{q("validateMovement"), what, Need::ReadsOnly, {k.voucherPage}, [index](Seed &s) -> Call {
                         const MovementKind &kind = movementKinds()[index];
                         return [&kind, v = s.newVoucher(kind)](AppDatabase &db) mutable {
                             return validateMovement(db, kind, v);
                         };
                     }});
        rows.append(Writer{q("deleteMovement"), what, Need::Modify, {k.historyPage}, [index](Seed &s) -> Call {
                         const MovementKind &kind = movementKinds()[index];
                         return [&kind, id = s.movement(kind)](AppDatabase &db) { return deleteMovement(db, kind, id); };
                     }});
        rows.append(Writer{q("deleteMovementLine"), what, Need::Modify, {k.historyPage}, [index](Seed &s) -> Call {
                         const MovementKind &kind = movementKinds()[index];
                         qint64 lineId = 0;
                         // The second line makes the deletion a change of the voucher and not its
                         // end, matching the journal kind expected. For a return, 1 + 1 = 2 reams
                         // come back out of the 5 handed over.
                         const qint64 id = s.movement(kind, &lineId);
                         s.line(kind, id, s.paper, 1); // the voucher keeps a line
                         return [&kind, id, lineId](AppDatabase &db) { return deleteMovementLine(db, kind, id, lineId); };
                     }});
        rows.append(Writer{q("saveAssignment"), what, Need::Modify, {k.historyPage}, [index](Seed &s) -> Call {
                         const MovementKind &kind = movementKinds()[index];
                         // Capturing names from a structured binding, as the call below does with
                         // id and line, needs C++20.
                         const auto [id, line] = s.durableLine(kind, 0);
                         return [&kind, id, line, item = s.items[0]](AppDatabase &db) {
                             return saveAssignment(db, kind, id, line, {item});
                         };
                     }});
        rows.append(Writer{q("releaseLineItems"), what, Need::Modify, {k.historyPage}, [index](Seed &s) -> Call {
                         const MovementKind &kind = movementKinds()[index];
                         const auto [id, line] = s.durableLine(kind, 1);
                         // The item is attached before the call so that there is something to
                         // release; without it the administrator's run could not show a write.
                         if (!s.attach(kind, id, *line.lineId, {s.items[1]}).ok)
                             throw std::runtime_error("not attached");
                         return [&kind, id, lineId = *line.lineId](AppDatabase &db) {
                             return inTransactionAction(db, [&](AppDatabase &t) { releaseLineItems(t, kind, id, lineId); });
                         };
                     }});
    }
    // The arguments are the product and the pair of product and office whose availability is
    // checked again. It runs in a transaction, as it does for the writers that use it, and must
    // leave the data as it was.
    rows.append(Writer{q("recheckAvailability"), {}, Need::ReadsOnly, {u"bon_decharge"}, [](Seed &s) -> Call {
                     return [p = s.paper, o = s.officeA](AppDatabase &db) {
                         return inTransactionAction(db, [&](AppDatabase &t) { recheckAvailability(t, {p}, {{p, o}}); });
                     };
                 }});
    // Listed since it returns nothing and takes a database runner, which the header scan counts as
    // a possible writer. The statement is a plain SELECT and the callback is empty, so nothing may
    // change.
    rows.append(Writer{q("forEachRow"), {}, Need::ReadsOnly, {u"categories"}, [](Seed &) -> Call {
                     return [](AppDatabase &db) {
                         return asAction([&] { forEachRow(db, u"SELECT * FROM categories", {}, [](const RowCursor &) {}); });
                     };
                 }});
    return rows;
}

// In these rows the named page does not grant the write. It is still given limited rights in the
// refusal runs, next to the full rights on unrelated group pages.
QList<Writer> administrationWriters()
{
    QList<Writer> rows;
    rows.append(Writer{q("createUser"), {}, Need::Administrator, {u"users"}, [](Seed &) -> Call {
                     return [](AppDatabase &db) { return createUser(db, q("nadia"), q("secret-2"), q("user"), false); };
                 }});
    // updateUser returns more than an ActionResult, so the row takes its result member; for the
    // same reason declaredWriters has to name this function explicitly.
    rows.append(Writer{q("updateUser"), {}, Need::Administrator, {u"users"}, [](Seed &s) -> Call {
                     return [id = s.otherUser](AppDatabase &db) {
                         return updateUser(db, id, q("karima"), QString(), q("user"), false).result;
                     };
                 }});
    rows.append(Writer{q("deleteUser"), {}, Need::Administrator, {u"users"}, [](Seed &s) -> Call {
                     return [id = s.otherUser](AppDatabase &db) { return deleteUser(db, id); };
                 }});
    rows.append(Writer{q("saveRights"), {}, Need::Administrator, {u"droits"}, [](Seed &s) -> Call {
                     return [id = s.otherUser](AppDatabase &db) {
                         return asAction([&] { saveRights(db, id, presetRights(RightsPreset::All)); });
                     };
                 }});
    // No account id is passed: the account is the one of the session. That is why this call
    // succeeds for the restricted users too, where the other writers are refused.
    rows.append(Writer{q("changePassword"), {}, Need::OwnAccount, {u"profil"}, [](Seed &) -> Call {
                     return [](AppDatabase &db) {
                         return changePassword(db, kOwnPassword, q("nouveau-mdp"), q("nouveau-mdp"));
                     };
                 }});
    rows.append(Writer{q("makeBackup"), {}, Need::Administrator, {u"sauvegarde"}, [](Seed &) -> Call {
                     return [](AppDatabase &db) { return asAction([&] { makeBackup(db); }); };
                 }});
    // The backup is made while arranging, so its file is already in the first fingerprint. The
    // call keeps a reference to the seed to open its file later, so the seed must outlive the
    // call, as it does in the test.
    rows.append(Writer{q("restoreBackup"), {}, Need::Administrator, {u"sauvegarde"}, [](Seed &s) -> Call {
                     const QString file = makeBackup(s.db());
                     return [&s, file](AppDatabase &db) {
                         return withHeld(s, db, [&](HeldConnection &held) { restoreBackup(held, file); });
                     };
                 }});
    // The recovery of a file that cannot be read, offered before anyone
    // logs in: an administrator gets past the rights to the file's own rule.
    rows.append(Writer{q("replaceDamagedDatabase"), {}, Need::Administrator, {u"sauvegarde"},
                 [](Seed &s) -> Call {
                     const QString file = makeBackup(s.db());
                     return [&s, file](AppDatabase &db) {
                         // The database settings are global to the process. They are pointed at
                         // the seed's folder for this call and put back before the result is
                         // returned, otherwise later rows would run with the folder of a seed that
                         // is gone.
                         const DatabaseSettings previous = databaseSettings();
                         configureDatabase({s.folder(), {}});
                         const ActionResult result =
                             withHeld(s, db, [&](HeldConnection &held) { replaceDamagedDatabase(held, file, {}); });
                         configureDatabase(previous);
                         return result;
                     };
                 },
                 q("sauv_err_base_lisible")});
    return rows;
}

// Built at the first use and kept, so both tests walk the same list. Building it opens no
// database: the rows hold functions, and a seed comes in only when arrange is called.
const QList<Writer> &writers()
{
    static const QList<Writer> table = referenceWriters() + purchaseAndInventoryWriters() + movementWriters()
                                       + administrationWriters();
    return table;
}

// Everything the database and the backup folder hold, table by table.
using Fingerprint = std::map<std::string, std::vector<std::string>>;

// Two fingerprints are equal when no row of a table and no file name in the backup folder differs.
// The journal is a table like the others, so a refused call that left an entry would show as well.
Fingerprint fingerprint(Seed &seed)
{
    Fingerprint all;
    for (const TextRow &row : seed.db().queryAll(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        all[row[u"name"].toStdString()] = invtest::tableRows(seed.db(), row[u"name"]);
    std::vector<std::string> files;
    // Files are compared by name and not by content. Hidden ones are included, so a temporary file
    // left behind by a refused backup is noticed too.
    for (const QString &name : QDir(seed.backups.path()).entryList(QDir::Files | QDir::Hidden))
        files.push_back(name.toStdString());
    // The angle brackets keep this entry apart from the table names that share the map.
    all["<sauvegardes>"] = files;
    return all;
}

// Names the parts that differ, a part missing from `before` included. The names come in the order
// of the map, so sorted, and the expectation for changePassword relies on it: "journal" before
// "utilisateurs".
std::vector<std::string> changedParts(const Fingerprint &before, const Fingerprint &after)
{
    std::vector<std::string> changed;
    for (const auto &[name, rows] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second != rows)
            changed.push_back(name);
    }
    return changed;
}

// A user who may modify every group page sharing no table with `pages`,
// and on `pages` themselves `onPages`.
Session restrictedSession(const QList<QStringView> &pages, PageRights onPages)
{
    // First collects the tables that the given pages write. The full right on another page writing
    // one of them could grant the very operation that is to be refused, so such pages must be left
    // out.
    QSet<QString> tables;
    for (QStringView key : pages) {
        if (const PageDescriptor *page = pageByKey(key)) {
            for (QStringView t : page->writtenTables) {
                if (!t.isEmpty())
                    tables.insert(t.toString());
            }
        }
    }
    Session session = invtest::userSession({});
    for (const PageDescriptor &page : pageTable()) {
        // Only group pages are given rights here; pages of other sections stay without an entry
        // unless they are among `pages`.
        if (page.section != PageSection::Group)
            continue;
        bool shares = false;
        // Empty names are skipped on both sides. Otherwise two pages that merely have an unused
        // entry in their lists would count as sharing a table.
        for (QStringView t : page.writtenTables)
            shares = shares || (!t.isEmpty() && tables.contains(t.toString()));
        if (!shares)
            session.rights.insert(page.key.toString(), PageRights{true, true});
    }
    // Must come after the loop: a page that lists no table shares none, so the loop may have given
    // it the full right, which is replaced here.
    for (QStringView key : pages)
        session.rights.insert(key.toString(), onPages);
    return session;
}

// The kind of journal entry each writer leaves when it succeeds (none for
// those that only read or are refused).
QString journalKind(const Writer &w)
{
    // A writer missing from this map is expected to leave no entry, as with validatePurchase or
    // replaceDamagedDatabase. One that writes must therefore be added here, or the administrator's
    // run fails on the count. deleteMovementLine counts as a change because its voucher remains.
    static const std::map<QString, QStringView> kinds = {
        {q("insertCategory"), journal::kCreate},      {q("insertUnit"), journal::kCreate},
        {q("insertService"), journal::kCreate},       {q("insertOffice"), journal::kCreate},
        {q("insertSupplier"), journal::kCreate},      {q("insertProduct"), journal::kCreate},
        {q("saveEstablishment"), journal::kCreate},   {q("createUser"), journal::kCreate},
        {q("writePurchase"), journal::kCreate},       {q("saveMovement"), journal::kCreate},
        {q("writeMovement"), journal::kCreate},       {q("updateCategory"), journal::kChange},
        {q("updateUnit"), journal::kChange},          {q("updateService"), journal::kChange},
        {q("updateOffice"), journal::kChange},        {q("updateSupplier"), journal::kChange},
        {q("updateProduct"), journal::kChange},       {q("executeOnRow"), journal::kChange},
        {q("updateSerialNumber"), journal::kChange},  {q("saveLabelGridKey"), journal::kChange},
        {q("saveAlertDelay"), journal::kChange},      {q("updateUser"), journal::kChange},
        {q("deleteMovementLine"), journal::kChange},  {q("removeCategory"), journal::kDelete},
        {q("removeUnit"), journal::kDelete},          {q("removeService"), journal::kDelete},
        {q("removeOffice"), journal::kDelete},        {q("removeSupplier"), journal::kDelete},
        {q("removeProduct"), journal::kDelete},       {q("removeUnreferenced"), journal::kDelete},
        {q("clearEstablishment"), journal::kDelete},  {q("deletePurchase"), journal::kDelete},
        {q("deleteItem"), journal::kDelete},          {q("deleteMovement"), journal::kDelete},
        {q("deleteUser"), journal::kDelete},          {q("saveAssignment"), journal::kAttachItems},
        {q("releaseLineItems"), journal::kReleaseItems}, {q("attributeNumbers"), journal::kNumberItems},
        {q("saveRights"), journal::kRights},          {q("changePassword"), journal::kPasswordChange},
        {q("makeBackup"), journal::kBackup},          {q("restoreBackup"), journal::kRestore},
    };
    // The one function whose kind depends on the row: creating a voucher and editing one are
    // journaled differently.
    if (w.name == u"savePurchase")
        return (w.what == u"new voucher" ? journal::kCreate : journal::kChange).toString();
    const auto it = kinds.find(w.name);
    return it == kinds.end() ? QString() : it->second.toString();
}

// The journal as the seed's file holds it now (a restore puts another file
// in its place), verified.
struct JournalState
{
    qint64 entries = 0;
    std::map<QString, qint64> byKind;
    // Both last values are empty when the journal has no entry, and the user is also empty when
    // the last entry names nobody.
    std::optional<QString> lastKind;
    std::optional<QString> lastUser;
    bool intact = false;
};

// Opens the file anew instead of using the seed's connection, so after a restore it reads the
// journal now in place. The session is an empty one, as nothing is written here.
JournalState journalState(Seed &seed)
{
    const std::unique_ptr<Connection> connection = openDatabaseFile(seed.folder(), {});
    AppDatabase db(*connection, Session{});
    // The highest id is taken as the latest entry. The user comes back as text, which is why the
    // test compares it with the number turned into a string.
    const std::optional<TextRow> last = db.queryOne(u"SELECT action, id_utilisateur FROM journal ORDER BY id DESC LIMIT 1");
    std::map<QString, qint64> byKind;
    for (const TextRow &row : db.queryAll(u"SELECT action, COUNT(*) AS n FROM journal GROUP BY action"))
        byKind[row[u"action"]] = row[u"n"].toLongLong();
    return {db.queryScalar(u"SELECT COUNT(*) FROM journal")->toLongLong(), byKind,
            last ? last->get(u"action") : std::nullopt, last ? last->get(u"id_utilisateur") : std::nullopt,
            verifyJournal(db).intact()};
}

// Gives a failed row a readable name in the trace, such as "savePurchase (new voucher)", or the
// bare function name when there is one row.
std::string rowName(const Writer &w)
{
    return (w.what.isEmpty() ? w.name : w.name + q(" (") + w.what + q(")")).toStdString();
}

TEST(WriteRights, EveryWriterRefusesAUserWithoutTheModifyRightAndWritesNothing)
{
    for (const Writer &w : writers()) {
        SCOPED_TRACE(rowName(w));
        const struct
        {
            const char *who;
            Session session;
        } users[] = {
            {"may see, not modify", restrictedSession(w.pages, PageRights{true, false})},
            // A modify flag without voir, as no editor stores it, grants nothing.
            {"may not see", restrictedSession(w.pages, PageRights{false, true})},
        };
        {
            // One seed serves both users, and the call is arranged once and run twice. This works
            // because a refused call changes nothing, and because the one write that succeeds is
            // undone below.
            Seed seed;
            const Call call = w.arrange(seed);
            for (const auto &user : users) {
                SCOPED_TRACE(user.who);
                // Taken anew for each user, so what the previous one changed, or the reset of the
                // password, is not counted against this one.
                const Fingerprint before = fingerprint(seed);
                // The runner uses the seed's own connection with another session, so the session
                // is the only thing that differs from the calls made while arranging.
                AppDatabase db(seed.db().connection(), user.session);
                const ActionResult result = call(db);
                const std::vector<std::string> changed = changedParts(before, fingerprint(seed));
                switch (w.need) {
                case Need::Modify:
                case Need::Administrator:
                    // The whole result is compared and not just its failure: a call stopped by a
                    // bad argument would fail too, but with another key.
                    EXPECT_EQ(result, ActionResult::failure(q("acces_refuse")));
                    EXPECT_EQ(changed, std::vector<std::string>{});
                    break;
                case Need::ReadsOnly:
                    EXPECT_EQ(changed, std::vector<std::string>{});
                    break;
                case Need::OwnAccount: {
                    // Its own account and nothing else; the next user starts again.
                    EXPECT_TRUE(result.ok) << result.messageKey.toStdString();
                    EXPECT_EQ(changed, (std::vector<std::string>{"journal", "utilisateurs"}));
                    const auto now = invtest::tableRows(seed.db(), u"utilisateurs");
                    const auto &was = before.at("utilisateurs");
                    // The rows are compared by position below, so a different number of them has
                    // to stop the test first.
                    ASSERT_EQ(now.size(), was.size());
                    for (size_t i = 0; i < now.size(); ++i) {
                        if (now[i] != was[i]) {
                            // A row is its fields joined by bars, the id first. For account 2 it
                            // begins "2|", while account 3 gives "3|" and an id of 20 would give
                            // "20".
                            EXPECT_EQ(now[i].substr(0, 2), "2|");
                        }
                    }
                    // Puts the old hash back, or the second user's call would fail on the current
                    // password. Counted from 0, field 2 of the row is the password: in
                    // "2|agent|hash" that is "hash". was[1] has to be the row of account 2, the
                    // second in the table.
                    seed.db().execute(u"UPDATE utilisateurs SET password = :p WHERE id = 2",
                                      {{q("p"), QString::fromStdString(was[1]).section(u'|', 2, 2)}});
                    break;
                }
                }
            }
        }
        // The same call by an administrator, on a fresh copy: the arguments
        // are good, and the write leaves exactly one journal entry of its
        // kind. (Changing one's own password was shown above to work.)
        Seed seed;
        // Arranged again because the ids and files kept by the first call belong to the other
        // seed.
        const Call call = w.arrange(seed);
        const Fingerprint before = fingerprint(seed);
        // Not const, because the lookup by kind below uses operator[], which adds a zero for a
        // kind the journal did not contain yet.
        JournalState journalBefore = journalState(seed);
        // changePassword acts on the session's own account and passes the password seeded for
        // account 2, so it runs as that user here too.
        const Session session = w.need == Need::OwnAccount ? invtest::userSession({}) : invtest::adminSession();
        AppDatabase admin(seed.db().connection(), session);
        const ActionResult result = call(admin);
        const QString kind = journalKind(w);
        const JournalState journal = journalState(seed);
        // A restore puts the backup's journal in place and appends itself to
        // it; every other write appends one entry to the journal it found.
        if (kind != journal::kRestore)
            EXPECT_EQ(journal.entries - journalBefore.entries, kind.isEmpty() ? 0 : 1) << "journal entries";
        if (!kind.isEmpty()) {
            // Counted by kind as well as in total, so one entry of the wrong kind is not accepted.
            // With no such entry before, the difference is 1 - 0 = 1. If the kind is absent
            // afterwards, at() throws and the test fails.
            EXPECT_EQ(journal.byKind.at(kind) - journalBefore.byKind[kind], 1);
            EXPECT_EQ(journal.lastKind, kind);
            // The entry must name the user of the session that made the call, not the one the seed
            // was prepared with.
            EXPECT_EQ(journal.lastUser, QString::number(*session.userId));
        }
        // Checked for the rows that only read as well: whatever the call did, the journal must
        // still pass its own verification.
        EXPECT_TRUE(journal.intact);
        // What follows expects an administrator's result; the success of this call was already
        // checked in the refusal runs.
        if (w.need == Need::OwnAccount)
            continue;
        if (w.adminKey.isEmpty()) {
            EXPECT_TRUE(result.ok) << "administrator: " << result.messageKey.toStdString();
        } else {
            EXPECT_EQ(result.messageKey, w.adminKey);
        }
        const bool wrote = !changedParts(before, fingerprint(seed)).empty();
        // A write is expected unless the row only reads or has an adminKey. A success that changed
        // nothing would fail here, so a call with ineffective arguments cannot pass for a proof of
        // the rights.
        EXPECT_EQ(wrote, w.need != Need::ReadsOnly && w.adminKey.isEmpty()) << "administrator's call wrote";
    }
}

// The functions the application's headers declare that write, or may: those
// returning ActionResult, or nothing, from a database runner, those given
// the held connection, and the writers named here that return a value.
std::set<QString> declaredWriters()
{
    // Captures the return type, the name and the kind of runner. "[[nodiscard]] ActionResult
    // savePurchase(AppDatabase &db" gives ActionResult, savePurchase and AppDatabase. The runner
    // must be the first parameter, though it may stand on the next line, and the return type a
    // single word at the start of the line. The multiline option lets the anchor match at each
    // line.
    static const QRegularExpression declaration(
        q("^[ \\t]*(?:\\[\\[nodiscard\\]\\][ \\t]*)?([\\w:<>]+)[ \\t]+(\\w+)\\(\\s*(?:const\\s+)?(?:inv::)?"
          "(AppDatabase|HeldConnection)\\s*&"),
        QRegularExpression::MultilineOption);
    // Functions that merely read also return values from a database runner, so the return type
    // does not tell these writers apart and they are named. A new writer that returns a value from
    // an AppDatabase has to be added here to be noticed.
    const QStringList returningAValue = {q("makeBackup"), q("restoreBackup"), q("replaceDamagedDatabase"),
                                         q("writePurchase"), q("writeMovement"), q("updateUser")};
    // The journal's own functions write only inside the writers' transactions
    // (every row below checks the entry they leave) or append security events.
    const QStringList journalItself = {q("journalWrite"), q("journalRecord"), q("finishJournal"),
                                       q("writeJournalEntry"), q("journalEvent")};
    // A set of names, so overloads and repeated declarations count once.
    std::set<QString> names;
    // The headers are read from the source tree at run time, at a path fixed by a macro when the
    // test is built, so the sources must be present where the test runs.
    QDirIterator it(q(INVENTAIRE_TEST_SOURCE_DIR "/../app"), {q("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = declaration.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const QString type = match.captured(1);
            const QString name = match.captured(2);
            if (journalItself.contains(name))
                continue;
            // Any function given the held connection is taken, whatever it returns; one given a
            // database runner needs one of the two return types or a place in the list.
            if (type == u"ActionResult" || type == u"void" || match.captured(3) == u"HeldConnection"
                || returningAValue.contains(name))
                names.insert(name);
        }
    }
    return names;
}

TEST(WriteRights, TheTableKnowsEveryDeclaredWriter)
{
    const std::set<QString> declared = declaredWriters();
    // With a wrong path the set would be empty and no writer could be missing from the table. A
    // name known to be declared is required first, so that the cause is reported plainly.
    ASSERT_TRUE(declared.contains(q("savePurchase"))) << "the headers were not found";
    // Functions with several rows, such as savePurchase or the movement writers, are reduced to
    // one name here. The comparison is by name, so it does not tell whether each case of a
    // function has its row.
    std::set<QString> listed;
    for (const Writer &w : writers())
        listed.insert(w.name);
    QStringList unknown;
    for (const QString &name : declared) {
        if (!listed.contains(name))
            unknown.append(name);
    }
    // The other direction: a row whose function was renamed, removed or given another signature no
    // longer matches a declaration and is reported.
    QStringList gone;
    for (const QString &name : listed) {
        if (!declared.contains(name))
            gone.append(name);
    }
    EXPECT_TRUE(unknown.isEmpty()) << "writers missing from the table: " << unknown.join(q(", ")).toStdString();
    EXPECT_TRUE(gone.isEmpty()) << "rows of writers no longer declared: " << gone.join(q(", ")).toStdString();
}

} // namespace
