// Text in signatures: routines take views, so a literal or a slice of a longer text costs no string,
// and getters of stored text hand out the stored string itself. A view converts to UnicodeString
// only explicitly, so each check below fails to hold once a parameter goes back to a string.

#include <string_view>
#include <type_traits>

#include "Platform/Classes/Resources.h"
#include "Platform/Graphics/Font.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
using View = std::u16string_view;

static_assert(std::is_invocable_r_v<bool, decltype(&zrShellExecute), View, View>);
static_assert(std::is_invocable_r_v<bool, decltype(&zrShellOpen), View>);
static_assert(std::is_invocable_r_v<bool, decltype(&zrShellOpenWebAddress), View>);
static_assert(std::is_invocable_r_v<bool, decltype(&zrShellResolveLink), View, UnicodeString&>);
static_assert(std::is_invocable_r_v<const TResourceEntry*, decltype(&FindResource), HINST, View, View>);
static_assert(std::is_constructible_v<TResourceStream, HINST, View, View>);
static_assert(std::is_constructible_v<TZRLCriticalSection, TObject*, View>);
static_assert(std::is_constructible_v<TZRLSearchString, View, bool>);
static_assert(std::is_invocable_v<decltype(&TZRLSearchString::SetValue), TZRLSearchString&, View>);
static_assert(std::is_invocable_v<decltype(&TFont::SetName), TFont&, View>);
// Overloads are picked by their view signatures; the line fails to compile when one takes a string.
[[maybe_unused]] constexpr bool (*kExecute)(View, TExecuteOptions, TStream*, TStream*, TProcessInformation*,
                                            int32_t*) = &TProcessHelper::Execute;
[[maybe_unused]] constexpr bool (*kExecuteLogged)(View, IStringReceiver*, TExecuteOptions) = &TProcessHelper::Execute;

static_assert(std::is_same_v<decltype(std::declval<const TFont&>().Name()), const UnicodeString&>);
static_assert(std::is_same_v<decltype(std::declval<const TZRLSearchString&>().Value()), const UnicodeString&>);
}  // namespace
