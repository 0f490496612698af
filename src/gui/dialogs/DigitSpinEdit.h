#pragma once

#include <QSpinBox>

class QFocusEvent;

// A number field for a value within 0 ... limit. While the user types it takes up to
// `digits` digits, also beyond the limit, so that what depends on it follows the typed value;
// when the field loses the focus the value comes back within the limit. Values set by the
// program are kept as they are. An empty field counts as 0; arrow keys and the buttons step
// within the limit.
class DigitSpinEdit : public QSpinBox {
public:
    DigitSpinEdit(int limit, int digits, QWidget* parent);

    void ClampToLimit();

    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int limit_;
    int digits_;
};
