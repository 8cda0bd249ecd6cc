#pragma once

// The crash-consistency check: a child process saves vouchers of every
// kind through the real data operations and is killed with SIGKILL at a
// random moment; the parent reopens the file and checks that it is whole.
//
// The child writes one line per event on its standard output, flushed at
// once, so that whatever the parent reads was printed before the kill:
//   "debut <kind> <number> <lines> [<lines before>]"  a voucher save starts
//                                     (lines before: a purchase changed)
//   "<kind> <id> <number> <lines>"    the save returned success
//   "debut affectation"               an item assignment starts
//   "affectation <kind> <voucher id> <product id> <items>"
//   "debut numeros"                   a number attribution starts
//   "numeros <given> <last inventaire id>"
// where <kind> is achat, decharge, retour or reforme.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace crashcheck {

// The child's endless loop of saves on the database of `folder`.
int runChild(const QString &folder, std::uint64_t seed);

} // namespace crashcheck
