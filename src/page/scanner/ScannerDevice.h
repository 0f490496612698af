#pragma once

#include <QString>

namespace page {

// A scanner as SANE names and describes it.
struct ScannerDevice {
    QString name; // what opens it, such as "test:0"
    QString vendor;
    QString model;
    QString type;
};

} // namespace page
