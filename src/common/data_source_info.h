#pragma once

#include <QString>

// A data source as the driver manager lists it.
struct DataSourceInfo {
    QString name;
    QString driver;
    bool system = false;
    bool inUse = false; // the data source the program is connected to, or was last
};
