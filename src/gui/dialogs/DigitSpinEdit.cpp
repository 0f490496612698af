/*
 * Separates what may be typed from what is finally kept. Validation limits only the number and
 * kind of characters, so the value follows the typing even past the limit. ClampToLimit brings it
 * back when the focus leaves or the owner calls it.
 */
#include "gui/dialogs/DigitSpinEdit.h"

#include <QFocusEvent>

#include <algorithm>
#include <cstdint>
#include <limits>

DigitSpinEdit::DigitSpinEdit(int limit, int digits, QWidget* parent)
    : QSpinBox(parent)
    , limit_(limit)
    , digits_(digits) {
    // With the full int range, setValue() does not trim what the program sets; the real limit is
    // applied by this class alone.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setWrapping(false);
}

void DigitSpinEdit::ClampToLimit() {
    setValue(std::clamp(value(), 0, limit_));
}

QValidator::State DigitSpinEdit::validate(QString& input, int& /*pos*/) const {
    if (input.size() > digits_) {
        return QValidator::Invalid;
    }
    // An empty text passes too, since all_of is true for no characters, and valueFromText then
    // makes it 0.
    const bool digits = std::all_of(input.cbegin(), input.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    return digits ? QValidator::Acceptable : QValidator::Invalid;
}

int DigitSpinEdit::valueFromText(const QString& text) const {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

void DigitSpinEdit::stepBy(int steps) {
    // Added in 64 bits, because a value near the end of the int range would overflow before it
    // could be clamped.
    const std::int64_t next = std::int64_t{value()} + steps;
    setValue(static_cast<int>(std::clamp<std::int64_t>(next, 0, limit_)));
    selectAll();
}

QAbstractSpinBox::StepEnabled DigitSpinEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value() < limit_) {
        enabled |= StepUpEnabled;
    }
    if (value() > 0) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

void DigitSpinEdit::focusOutEvent(QFocusEvent* event) {
    // The base class goes first so that it finishes with the typed text before the value is
    // clamped.
    QSpinBox::focusOutEvent(event);
    ClampToLimit();
}
