#pragma once

#include <QCollator>
#include <QString>

#include <string>
#include <string_view>

namespace text {

// Orders file and folder names as the user's locale orders texts, without regard to case.
// Names that compare equal that way are ordered by their bytes, so the order never varies.
class NameOrder {
public:
    // The key a name is compared by; compute it once per name.
    static QString Key(std::string_view name) {
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
    }

    bool Less(const QString& keyA, std::string_view a, const QString& keyB,
              std::string_view b) const {
        const int byLocale = collator_.compare(keyA, keyB);
        return byLocale != 0 ? byLocale < 0 : a < b;
    }

private:
    QCollator collator_;
};

} // namespace text
