// Scoped save and restore of a program-wide value. The translation routines change values that
// belong to the whole run (the rule cursor, the analysis depth, the X switch) around calls that
// may be abandoned by the stack guard, which unwinds them up to the word being translated. A
// ScopedValue puts its value back however the scope is left, so that the unwinding is correct by
// construction, as TraceFrame and BudgetedCall already are.
#pragma once

namespace base {

template <typename T>
class [[nodiscard]] ScopedValue {
 public:
  using Setter = void (*)(T);

  // A variable: its value now is put back by assignment; with `value`, it is set to that first.
  explicit ScopedValue(T& variable) : variable_(&variable), saved_(variable) {}
  ScopedValue(T& variable, T value) : ScopedValue(variable) { variable = value; }
  // A value that its owner keeps behind a setter: `current` is put back through `set`; with
  // `value`, that is set first.
  ScopedValue(T current, Setter set) : set_(set), saved_(current) {}
  ScopedValue(T current, Setter set, T value) : ScopedValue(current, set) { set(value); }

  ~ScopedValue() {
    if (set_ != nullptr)
      set_(saved_);
    else
      *variable_ = saved_;
  }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

  // The value that will be put back.
  const T& saved() const { return saved_; }

 private:
  T* variable_ = nullptr;
  Setter set_ = nullptr;
  T saved_;
};

}  // namespace base
