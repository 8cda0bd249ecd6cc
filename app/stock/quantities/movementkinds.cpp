/*
 * Holds the fixed table of movement kinds and searches it in order, by page route or by kind name.
 * The pointers and span returned refer to static rows, so they stay valid and callers must not
 * free them.
 */
#include "stock/quantities/movementkinds.h"

namespace inv {

namespace {

// Values are matched to the fields of MovementKind by position, so both orders must change
// together.
constexpr MovementKind kKinds[] = {
    {u"decharge", u"decharges", u"decharges_details", u"num_decharge", u"id_decharge", u"DCH-",
     u"bon_decharge", u"historique_decharge"},
    {u"retour", u"retours", u"retours_details", u"num_retour", u"id_retour", u"RT-", u"bon_retour",
     u"historique_retour"},
    {u"reforme", u"reformes", u"reformes_details", u"num_reforme", u"id_reforme", u"RF-",
     u"bon_reforme", u"historique_reforme"},
};

} // namespace

std::span<const MovementKind> movementKinds()
{
    return kKinds;
}

const MovementKind *movementKindFor(QStringView route, QStringView prefix)
{
    for (const MovementKind &row : kKinds) {
        // "/historique_" (12) plus "retour" (6) needs a route of 18 characters.
        if (route.size() == prefix.size() + row.kind.size() && route.startsWith(prefix)
            && route.mid(prefix.size()) == row.kind)
            return &row;
    }
    return nullptr;
}

const MovementKind *movementKindNamed(QStringView kind)
{
    for (const MovementKind &row : kKinds) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

} // namespace inv
