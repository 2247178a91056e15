#pragma once

#include "db/catalog.h"

#include <QList>

class Prompts;

// Tells the user of each failure of a catalog or value listing, in order, and
// ends the program at the first one that leaves nothing to go on with.
void reportCatalogFailures(Prompts &prompts, const QList<CatalogFailure> &failures);
