#pragma once
// The exception classes of the platform. Every failure of the program is one of these, with a fixed
// English message in UTF-16; an exception may carry the one it was raised from, and the
// application's handler shows the innermost message.

#include <exception>
#include <string>

#include "Platform/System/Types.h"

class Exception : public std::exception {
 public:
  Exception() = default;
  explicit Exception(UnicodeString AMessage);
  // Raised while handling AInner (usually std::current_exception()).
  Exception(UnicodeString AMessage, std::exception_ptr AInner);

  const UnicodeString& Message() const noexcept { return FMessage; }
  void SetMessage(UnicodeString AMessage);
  // The exception this one was raised from; empty when it is the first.
  const std::exception_ptr& InnerException() const noexcept { return FInner; }
  virtual const char16_t* ClassName() const noexcept { return u"Exception"; }
  const char* what() const noexcept override { return FWhat.c_str(); }

 private:
  UnicodeString FMessage;
  std::string FWhat;  // UTF-8 copy of the message for std::exception
  std::exception_ptr FInner;
};

// The message of any caught exception: ours, the standard library's, or an unknown one.
UnicodeString ExceptionMessage(const std::exception_ptr& AException);
// The message of the innermost exception of a chain (what the user is shown).
UnicodeString InnermostExceptionMessage(const std::exception_ptr& AException);
// E as one of ours, nullptr for another kind (the standard library's).
const Exception* AsException(const std::exception& E) noexcept;

// Teardown paths (destructors, owners freeing what they hold, a stream's last flush) cannot raise.
// They hand what they caught to ReportTeardownError, which passes it to the installed hook: the
// program reports it on standard error (the default), the test main fails the running test. One hook
// per process, set once at start-up; SetTeardownErrorHook answers the previous one.
using TTeardownErrorHook = void (*)(const std::exception_ptr& AError);
TTeardownErrorHook SetTeardownErrorHook(TTeardownErrorHook AHook) noexcept;
void ReportTeardownError(const std::exception_ptr& AError) noexcept;
// Inside a catch block of a teardown path: reports the exception being handled.
inline void ReportTeardownError() noexcept { ReportTeardownError(std::current_exception()); }

// Work that nobody waits for (a work-pool item, a background task, a chunk of a parallel run) has
// no caller to raise to either. ReportBackgroundError hands its error to the same hook, carried by an
// EBackgroundError whose message names the work: "Error in task 7 (Fonts): <the error's message>".
void ReportBackgroundError(std::u16string_view AWork, const std::exception_ptr& AError) noexcept;
// What the hook reports for AError: "Error during cleanup: <message>" for a teardown error, the
// message of an EBackgroundError as it stands.
UnicodeString UnhandledErrorText(const std::exception_ptr& AError);

// Declares an exception class that takes its base's constructors and answers its own name.
#define ZRL_EXCEPTION_CLASS(Name, Base)                                       \
  class Name : public Base {                                                  \
   public:                                                                    \
    using Base::Base;                                                         \
    const char16_t* ClassName() const noexcept override { return u"" #Name; } \
  }

ZRL_EXCEPTION_CLASS(EAbort, Exception);
ZRL_EXCEPTION_CLASS(EHeapException, Exception);
ZRL_EXCEPTION_CLASS(EOutOfMemory, EHeapException);
ZRL_EXCEPTION_CLASS(EInvalidPointer, EHeapException);
ZRL_EXCEPTION_CLASS(EExternal, Exception);
ZRL_EXCEPTION_CLASS(EIntError, EExternal);
ZRL_EXCEPTION_CLASS(EDivByZero, EIntError);
ZRL_EXCEPTION_CLASS(ERangeError, EIntError);
ZRL_EXCEPTION_CLASS(EIntOverflow, EIntError);
ZRL_EXCEPTION_CLASS(EMathError, EExternal);
ZRL_EXCEPTION_CLASS(EInvalidOp, EMathError);
ZRL_EXCEPTION_CLASS(EZeroDivide, EMathError);
ZRL_EXCEPTION_CLASS(EOverflow, EMathError);
ZRL_EXCEPTION_CLASS(EUnderflow, EMathError);
ZRL_EXCEPTION_CLASS(EInvalidCast, Exception);
ZRL_EXCEPTION_CLASS(EConvertError, Exception);
ZRL_EXCEPTION_CLASS(EVariantError, Exception);
ZRL_EXCEPTION_CLASS(EAssertionFailed, Exception);
ZRL_EXCEPTION_CLASS(EArgumentException, Exception);
ZRL_EXCEPTION_CLASS(EArgumentOutOfRangeException, EArgumentException);
ZRL_EXCEPTION_CLASS(EArgumentNilException, EArgumentException);
ZRL_EXCEPTION_CLASS(EInvalidArgument, EMathError);
ZRL_EXCEPTION_CLASS(ENotSupportedException, Exception);
ZRL_EXCEPTION_CLASS(ENotImplemented, Exception);
ZRL_EXCEPTION_CLASS(EInvalidOperation, Exception);
ZRL_EXCEPTION_CLASS(EBackgroundError, Exception);
ZRL_EXCEPTION_CLASS(EListError, Exception);
ZRL_EXCEPTION_CLASS(EStringListError, Exception);
ZRL_EXCEPTION_CLASS(EComponentError, Exception);
ZRL_EXCEPTION_CLASS(EPropertyError, Exception);
ZRL_EXCEPTION_CLASS(EPropertyConvertError, EPropertyError);
ZRL_EXCEPTION_CLASS(EPropReadOnly, EPropertyError);
ZRL_EXCEPTION_CLASS(EPropWriteOnly, EPropertyError);
ZRL_EXCEPTION_CLASS(EStreamError, Exception);
ZRL_EXCEPTION_CLASS(EFileStreamError, EStreamError);
ZRL_EXCEPTION_CLASS(EFCreateError, EFileStreamError);
ZRL_EXCEPTION_CLASS(EFOpenError, EFileStreamError);
ZRL_EXCEPTION_CLASS(EReadError, EStreamError);
ZRL_EXCEPTION_CLASS(EWriteError, EStreamError);
ZRL_EXCEPTION_CLASS(EFilerError, EStreamError);
ZRL_EXCEPTION_CLASS(EClassNotFound, EFilerError);
ZRL_EXCEPTION_CLASS(EResNotFound, Exception);
ZRL_EXCEPTION_CLASS(EEncodingError, Exception);

// An operating-system call failed; ErrorCode is the errno value.
class EOSError : public Exception {
 public:
  EOSError(UnicodeString AMessage, int AErrorCode) : Exception(std::move(AMessage)), FErrorCode(AErrorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }
  const char16_t* ClassName() const noexcept override { return u"EOSError"; }

 private:
  int FErrorCode;
};

// The system's text for an errno value.
UnicodeString SysErrorMessage(int AErrorCode);
// EOSError for the calling thread's errno, with the system's text for it.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int AErrorCode);

// An input/output failure of the runtime's file routines; ErrorCode is the errno value.
class EInOutError : public Exception {
 public:
  EInOutError(UnicodeString AMessage, int AErrorCode) : Exception(std::move(AMessage)), FErrorCode(AErrorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }
  const char16_t* ClassName() const noexcept override { return u"EInOutError"; }

 private:
  int FErrorCode;
};
