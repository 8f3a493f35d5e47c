// The work budget of one word's translation. Rules whose candidates keep producing new candidates
// (one that lengthens a word and one that shortens it) multiply the work at every level of the
// depth limit, splitting multiplies it again, and every candidate may follow a long chain of
// references; each translate call and each lookup level spends one unit of the budget, and once it
// is spent the remaining candidates and references are given up as not found. So every word ends
// in bounded time, the same in every build, far above what any real word needs.
#pragma once

namespace base {

constexpr int kWordBudget = 5000;

// One engine call (translate, or one level of lookup) for as long as it lives. The outermost
// call, however it was reached, starts a fresh budget.
class BudgetedCall {
 public:
  BudgetedCall();
  ~BudgetedCall();
  BudgetedCall(const BudgetedCall&) = delete;
  BudgetedCall& operator=(const BudgetedCall&) = delete;
  // Spends one unit; false once the budget of the outermost call is spent.
  bool within_budget() const;
};

}  // namespace base
