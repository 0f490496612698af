#pragma once

#include "core/i18n/Texts.h"

#include <QString>

#include <initializer_list>
#include <string>
#include <vector>

namespace page {

// A message of the scanner layer: the text of the key from the language file with %1, %2, ...
// filled by the names.
inline QString ScannerText(const char* key, std::initializer_list<QString> names = {}) {
    std::vector<std::string> filled;
    filled.reserve(names.size());
    for (const QString& name : names) {
        filled.push_back(name.toStdString());
    }
    return QString::fromStdString(i18n::Text(key, filled));
}

} // namespace page
