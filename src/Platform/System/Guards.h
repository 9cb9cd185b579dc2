#pragma once
// Guards: the clean-up a scope owes runs once, when the scope ends, by return or by exception, so
// that it is never written twice (once in a catch block, once after it).
//
//   TScopeExit restore([&] { SetMode(old); });
//   const auto update = UpdateGuard(*list);     // BeginUpdate now, EndUpdate at the end of the scope
//
// A clean-up that raises on the normal way out raises from the guard. One that raises while another
// exception already leaves the scope cannot: the one leaving wins, and the clean-up's goes to the
// teardown-error hook.

#include <exception>
#include <utility>

#include "Platform/System/Exceptions.h"

template <class F>
class [[nodiscard]] TScopeExit {
 public:
  explicit TScopeExit(F AAction) : FAction(std::move(AAction)), FUncaught(std::uncaught_exceptions()) {}
  ~TScopeExit() noexcept(false) {
    if (std::uncaught_exceptions() == FUncaught) {
      FAction();
      return;
    }
    try {
      FAction();
    } catch (...) {
      ReportTeardownError();
    }
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

 private:
  F FAction;
  int FUncaught;
};

// Opens ATarget's update (BeginUpdate) for the scope; EndUpdate runs when the scope ends.
template <class T>
[[nodiscard]] auto UpdateGuard(T& ATarget) {
  ATarget.BeginUpdate();
  return TScopeExit([&ATarget] { ATarget.EndUpdate(); });
}
