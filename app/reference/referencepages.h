#pragma once

// The management pages of the reference tables (categories, units,
// services, offices, suppliers) as configurations of the generic list page.
// Interface thread.

#include "common/entitylist.h"

#include <QStringView>

#include <optional>

class QWidget;

namespace inv {

// The configuration of the page `pageKey` ("categories", "unites",
// "services", "bureaux", "fournisseurs"), or none for another key.
std::optional<EntityListConfig> referencePageConfig(QStringView pageKey);

// The page of `pageKey` in its frame, or nullptr for another key.
QWidget *createReferencePage(QStringView pageKey);

} // namespace inv
