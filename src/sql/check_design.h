#pragma once

#include <QString>

class DesignerModel;

struct CheckResult {
    qint16 result = 0;  // 0 acceptable, -1 a problem was reported in lblMsg
    QString focus;      // the control to correct
};

// Checks the designer's input before a run; the first problem found is put
// into lblMsg. On success the row limit of the run is set in the settings
// (0 when no limit is asked for).
CheckResult CheckDesign(DesignerModel &designer);
