/*
 * Gives each standard error number its text, builds RuntimeError values that carry a number, a
 * description and a UTF-8 what() text, and turns any exception caught by a handler into a
 * RuntimeError. ErrorOut writes an error number and description into the optional by-reference
 * arguments a member was given, or resets them after a success. Both raise and caughtError build
 * their results through the RuntimeError constructors, so an error number with no text of its own
 * always gets the application-defined description.
 */
#include "platform/automation/error.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <typeinfo>
#include <array>
#include <string_view>

namespace svx {

namespace {

// One row of the table of known texts; the description views a string literal, so it lives as long
// as the program.
struct StandardError {
  int32_t number;
  std::u16string_view description;
};

// Sorted by number.
constexpr std::array standardErrors = {
    StandardError{err::InvalidProcedureCall, u"Invalid procedure call or argument"},
    StandardError{err::Overflow, u"Overflow"},
    StandardError{err::OutOfMemory, u"Out of memory"},
    StandardError{err::SubscriptOutOfRange, u"Subscript out of range"},
    StandardError{10, u"This array is fixed or temporarily locked"},
    StandardError{err::DivisionByZero, u"Division by zero"},
    StandardError{err::TypeMismatch, u"Type mismatch"},
    StandardError{28, u"Out of stack space"},
    StandardError{err::ErrorLoadingDll, u"Error in loading DLL"},
    StandardError{err::BadFileNameOrNumber, u"Bad file name or number"},
    StandardError{err::FileNotFound, u"File not found"},
    StandardError{err::BadFileMode, u"Bad file mode"},
    StandardError{err::FileAlreadyOpen, u"File already open"},
    StandardError{err::DeviceIOError, u"Device I/O error"},
    StandardError{58, u"File already exists"},
    StandardError{61, u"Disk full"},
    StandardError{62, u"Input past end of file"},
    StandardError{err::PermissionDenied, u"Permission denied"},
    StandardError{71, u"Disk not ready"},
    StandardError{err::PathFileAccessError, u"Path/File access error"},
    StandardError{err::PathNotFound, u"Path not found"},
    StandardError{err::ObjectVariableNotSet, u"Object variable or With block variable not set"},
    StandardError{err::InvalidUseOfNull, u"Invalid use of Null"},
    StandardError{err::ElementDoesNotExist, u"Control array element doesn't exist"},
    StandardError{err::ObjectAlreadyLoaded, u"Object already loaded"},
    StandardError{err::CannotUnloadDesignTimeElement, u"Can't unload controls created at design time"},
    StandardError{err::InvalidPropertyValue, u"Invalid property value"},
    StandardError{381, u"Invalid property array index"},
    StandardError{err::PropertyCannotBeSetNow, u"Property is read-only"},
    StandardError{err::CannotMoveOrSizeMinimized, u"A form can't be moved or sized while minimized or maximized"},
    StandardError{err::FormAlreadyDisplayed, u"Form already displayed; can't show modally"},
    StandardError{err::CannotShowNonModalWhenModal, u"Can't show non-modal form when modal form is displayed"},
    StandardError{err::ObjectRequired, u"Object required"},
    StandardError{err::CannotCreateObject, u"ActiveX component can't create object"},
    StandardError{err::MemberNotSupported, u"Object doesn't support this property or method"},
    StandardError{err::AutomationError, u"Automation error"},
    StandardError{err::NamedArgumentNotFound, u"Named argument not found"},
    StandardError{err::ArgumentNotOptional, u"Argument not optional"},
    StandardError{err::WrongNumberOfArguments, u"Wrong number of arguments or invalid property assignment"},
    StandardError{err::DuplicateKey, u"This key is already associated with an element of this collection"},
    StandardError{err::InvalidPicture, u"Invalid picture"},
    StandardError{err::PrinterError, u"Printer error"},
    StandardError{err::KeyAlreadyInLicenses, u"Key is already in the Licenses collection"},
    StandardError{32755, u"Cancel was selected."},
};

// standardDescription searches the table with lower_bound, which needs it ordered by number; an
// entry added out of order stops the build here instead of making lookups miss.
static_assert(std::is_sorted(standardErrors.begin(), standardErrors.end(),
                             [](const StandardError& a, const StandardError& b) { return a.number < b.number; }));

// What the runtime says for a number it has no text of its own for.
constexpr std::u16string_view applicationDefined = u"Application-defined or object-defined error";

// Text returned by what(), for example 10 with its description gives "This array is fixed or
// temporarily locked (10)".
std::string whatText(int32_t number, const BStr& description) {
  return utf8(description) + " (" + std::to_string(number) + ")";
}

}  // namespace

// lower_bound stops at the first entry whose number is not below the one asked for; for 59 that is
// the entry for 61, so the mismatch check returns an empty BStr.
BStr standardDescription(int32_t number) {
  const auto* it = std::lower_bound(standardErrors.begin(), standardErrors.end(), number,
                                    [](const StandardError& e, int32_t n) { return e.number < n; });
  if (it == standardErrors.end() || it->number != number) return {};
  return BStr(it->description);
}

// For index 3 this gives "Control array element '3' doesn't exist", with the index in place of the
// generic wording of the table entry.
BStr elementMissingDescription(int32_t index) {
  return u"Control array element '" + utf16(std::to_string(index)) + u"' doesn't exist";
}

RuntimeError::RuntimeError(int32_t number, BStr description)
    : number_(number), description_(std::move(description)), what_(whatText(number_, description_)) {}

// The delegated constructor has already built what_ from an empty description, so it is rebuilt
// here once the application-defined text replaces it.
RuntimeError::RuntimeError(int32_t number) : RuntimeError(number, standardDescription(number)) {
  if (description_.empty()) {
    description_ = BStr(applicationDefined);
    what_ = whatText(number_, description_);
  }
}

namespace {

// A type's name as written in the source, where the ABI can tell it.
std::string typeName(const std::type_info* type) {
  // __cxa_current_exception_type may give null, which lands here.
  if (!type) return "unknown type";
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, freed by the unique_ptr; on a nonzero status the
  // mangled name is used as it is.
  const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                             &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(type->name());
}

// "Automation error: " and the exception's text, then its type when the
// text is not just that.
RuntimeError automationError(const std::string& what, const std::type_info* type) {
  const std::string name = typeName(type);
  std::string text = "Automation error: ";
  // An empty what() text, or one that only repeats the type name, is not written twice.
  if (what.empty() || what == name)
    text += "an exception of type " + name;
  else
    text += what + " (" + name + ")";
  return RuntimeError(err::AutomationError, BStr(utf16(text)));
}

}  // namespace

// Must be called inside a catch handler: the bare throw rethrows the exception being handled so
// that its type can be sorted here.
RuntimeError caughtError() {
  try {
    throw;
  } catch (const RuntimeError& e) {
    return e;
  } catch (const ScriptUnwind&) {
    // Script unwinding and the ABI's forced unwind (thread cancellation) are rethrown, not turned
    // into errors, so they keep unwinding the stack.
    throw;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (const std::bad_alloc&) {
    return RuntimeError(err::OutOfMemory);
  } catch (const std::exception& e) {
    return automationError(e.what(), &typeid(e));
  } catch (...) {
    // An exception that is not a std::exception has no text, so only its type, read from the ABI,
    // is reported.
    return automationError("", abi::__cxa_current_exception_type());
  }
}

void raise(int32_t number) { throw RuntimeError(number); }

void raise(int32_t number, BStr description) { throw RuntimeError(number, std::move(description)); }

void raiseElementMissing(int32_t index) {
  throw RuntimeError(err::ElementDoesNotExist, elementMissingDescription(index));
}

void ErrorOut::clear() const {
  // Variables that already hold 0 and "" (every call after a success) are
  // left as they are.
  if (!number.isMissing()) {
    const Variant& now = number.deref();
    // Resets to an I2 zero, while report writes an I4; a variable that already holds an I2 zero is
    // left alone.
    if (now.vt() != VT_I2 || now.asI2() != 0) number.assign(Variant::i2(0));
  }
  if (!description.isMissing()) {
    const Variant& now = description.deref();
    if (now.vt() != VT_BSTR || !now.asBStr().empty()) description.assign(Variant(BStr()));
  }
}

void ErrorOut::report(int32_t errNumber, const BStr& errDescription) const {
  // The missing marker means the caller left the argument out, so there is nowhere to write.
  if (!number.isMissing()) number.assign(Variant::i4(errNumber));
  if (!description.isMissing()) description.assign(Variant(errDescription));
}

void ErrorOut::reportPendingOrClear(ErrState& e) const {
  if (e.pending())
    report(e);
  else
    clear();
  // The pending state is cleared in both branches, so the next call starts with no error.
  e.clear();
}

}  // namespace svx
