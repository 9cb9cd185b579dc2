/*
 * Builds exceptions with a UTF-16 message and a UTF-8 copy for what(), turns a caught exception of
 * whatever type into text, and reports errors that have no caller to receive them. Text is
 * extracted by rethrowing the exception_ptr and catching by type. Background errors are wrapped
 * with the name of their work and then take the teardown route, which ends in one process-wide
 * hook.
 */
#include "Platform/System/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"

// FWhat is encoded from FMessage because AMessage has already been moved from; this relies on
// FMessage being declared first.
Exception::Exception(UnicodeString AMessage) : FMessage(std::move(AMessage)), FWhat(UTF8Encode(FMessage)) {}

Exception::Exception(UnicodeString AMessage, std::exception_ptr AInner)
    : FMessage(std::move(AMessage)), FWhat(UTF8Encode(FMessage)), FInner(std::move(AInner)) {}

void Exception::SetMessage(UnicodeString AMessage) {
  FMessage = std::move(AMessage);
  FWhat = UTF8Encode(FMessage);
}

UnicodeString ExceptionMessage(const std::exception_ptr& AException) {
  // Rethrowing an empty exception_ptr is undefined, so it is answered with an empty text.
  if (!AException) return {};
  try {
    std::rethrow_exception(AException);
  } catch (const Exception& E) {
    return E.Message();
  } catch (const std::bad_alloc&) {
    return u"Out of memory";
  } catch (const std::exception& E) {
    return UTF8ToString(E.what());
  } catch (...) {
    return u"Unknown exception";
  }
}

UnicodeString InnermostExceptionMessage(const std::exception_ptr& AException) {
  std::exception_ptr current = AException;
  for (;;) {
    try {
      if (current) std::rethrow_exception(current);
      return {};
    } catch (const Exception& E) {
      if (!E.InnerException()) return E.Message();
      // E stays alive until this handler ends, even though the assignment drops the pointer it was
      // thrown from.
      current = E.InnerException();
    } catch (...) {
      // A foreign exception carries no inner one here, so it ends the chain.
      return ExceptionMessage(current);
    }
  }
}

const Exception* AsException(const std::exception& E) noexcept { return dynamic_cast<const Exception*>(&E); }

// errno must be read before anything else runs that could change it.
void RaiseLastOSError() { RaiseLastOSError(errno); }

UnicodeString SysErrorMessage(int AErrorCode) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  return UTF8ToString(strerror_r(AErrorCode, buffer, sizeof buffer));
}

void RaiseLastOSError(int AErrorCode) {
  throw EOSError(u"System Error.  Code: " + IntToStr(AErrorCode) + u".\n" + SysErrorMessage(AErrorCode), AErrorCode);
}

namespace {
void PrintTeardownError(const std::exception_ptr& AError) {
  std::fprintf(stderr, "%s\n", UTF8Encode(UnhandledErrorText(AError)).c_str());
}

std::atomic<TTeardownErrorHook>& TeardownErrorHook() noexcept {
  // Being a local static, the hook is ready even for static objects of other files.
  static std::atomic<TTeardownErrorHook> hook{&PrintTeardownError};
  return hook;
}
}  // namespace

TTeardownErrorHook SetTeardownErrorHook(TTeardownErrorHook AHook) noexcept {
  // Null reinstalls the default printer, so the pointer called by ReportTeardownError is never
  // null.
  return TeardownErrorHook().exchange(AHook ? AHook : &PrintTeardownError);
}

void ReportTeardownError(const std::exception_ptr& AError) noexcept {
  if (!AError) return;
  try {
    TeardownErrorHook().load()(AError);
  } catch (...) {
    // A hook that raises has nowhere to send it; the report is lost rather than the process.
  }
}

void ReportBackgroundError(std::u16string_view AWork, const std::exception_ptr& AError) noexcept {
  if (!AError) return;
  try {
    // AError is also kept as the inner exception, so the original can still be reached from the
    // wrapper.
    ReportTeardownError(std::make_exception_ptr(
        EBackgroundError(u"Error in " + UnicodeString(AWork) + u": " + ExceptionMessage(AError), AError)));
  } catch (...) {
    // Out of memory for the message: the error itself still goes.
    ReportTeardownError(AError);
  }
}

UnicodeString UnhandledErrorText(const std::exception_ptr& AError) {
  try {
    // AError must not be empty; ReportTeardownError filters that case out before it calls the
    // hook.
    std::rethrow_exception(AError);
  } catch (const EBackgroundError& E) {
    return E.Message();
  } catch (...) {
    return u"Error during cleanup: " + ExceptionMessage(AError);
  }
}
