#pragma once

// The schema as an ordered list of migration steps, each an ordered list of
// statements. The program's schema version is the number of steps.

#include <QStringList>
#include <QStringView>

#include <span>

namespace inv {

std::span<const std::span<const QStringView>> migrationSteps();
int schemaVersion();

// The tables that a file of schema `version` holds: those its first
// `version` steps create.
QStringList tablesOfVersion(int version);

// Name of the parameter holding the initial administrator's bcrypt hash.
inline constexpr QStringView kAdminHashParameter = u"mot_de_passe";

} // namespace inv
