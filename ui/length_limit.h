#pragma once
// The longest text a user may type into a field. Unlike QLineEdit's own
// maximum length it never cuts a text that the program puts into the field,
// so a stored value of 100 shows as "100" even in a two-character field.

#include <QLineEdit>
#include <QValidator>

namespace kivra::ui {

class LengthLimit : public QValidator {
 public:
  LengthLimit(int max_length, QLineEdit* field) : QValidator(field), max_length_(max_length) {
    // The field validates its new text before it reports the change, so the
    // length of the text it held comes from its last report.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& t) { held_length_ = t.size(); });
  }

  int max_length() const { return max_length_; }

  // Typing may not make the text longer than the limit; deleting from a text
  // that the program made longer is allowed.
  State validate(QString& input, int&) const override {
    if (input.size() > max_length_ && input.size() > held_length_) return Invalid;
    return Acceptable;
  }

 private:
  int max_length_;
  qsizetype held_length_ = 0;
};

// The limit of a field, 0 when it has none.
inline int length_limit(const QLineEdit* field) {
  const auto* limit = dynamic_cast<const LengthLimit*>(field->validator());
  return limit ? limit->max_length() : 0;
}

}  // namespace kivra::ui
