/*
 * Each function passes its own name as the key to one shared lookup and stores nothing, so the
 * text is fetched anew on every call, with an empty text as the default.
 */
#include "ThemeEditor/KVX.Strings.h"

#include <string_view>

#include "ZRL/Base/ZRL.MUI.h"

namespace {
UnicodeString CommonText(std::u16string_view AKey) { return zrLocalizedString(u"Common", AKey, u""); }
}  // namespace

UnicodeString sWarningCommonPlaylistElements() { return CommonText(u"sWarningCommonPlaylistElements"); }
UnicodeString sWarningCommonPlaylistScreen() { return CommonText(u"sWarningCommonPlaylistScreen"); }
UnicodeString sWarningDefaultSchemaWasLoaded() { return CommonText(u"sWarningDefaultSchemaWasLoaded"); }
UnicodeString sWarningProjectUpgraded() { return CommonText(u"sWarningProjectUpgraded"); }
UnicodeString sQuerySaveTheChanges() { return CommonText(u"sQuerySaveTheChanges"); }
