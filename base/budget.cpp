#include "base/budget.h"

namespace base {

namespace {

int g_nesting = 0;
int g_spent = 0;

}  // namespace

BudgetedCall::BudgetedCall() {
  if (g_nesting++ == 0) g_spent = 0;
}

BudgetedCall::~BudgetedCall() { --g_nesting; }

bool BudgetedCall::within_budget() const { return ++g_spent <= kWordBudget; }

}  // namespace base
