#pragma once

#include "db/catalog.h"

class DesignerModel;

// The catalog as the designer shows it: its table list and the picked
// table's columns, as they were read when the table was picked, so that a
// run plans on what the user sees without asking the driver again. How names
// and texts are written is asked of the designer's own catalog.
class ShownCatalog : public Catalog {
public:
    explicit ShownCatalog(DesignerModel &designer) : m_designer(designer) {}

    TableListing listTables() override;
    ColumnListing listColumns(const TableEntry &table, qint16 hasOwners) override;
    DistinctValueListing listValues(const QString &statement) override;
    IdentifierRules identifierRules() override;
    bool stringsKeepBackslashes() override;
    bool keepsDatesAsIsoText() override;

private:
    DesignerModel &m_designer;
};
