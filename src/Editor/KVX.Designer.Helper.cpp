#include "Editor/KVX.Designer.Helper.h"

#include "Platform/System/StringUtils.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Placement.h"

UnicodeString ViewDisplayName(const TKVXBaseControl* AView) {
  if (!AView->Description().empty()) return AView->Description();
  UnicodeString id = AView->ID();
  if (!id.empty()) return id;
  if (!AView->Bindings()->Binder().empty()) return AView->Bindings()->Binder();
  constexpr std::u16string_view kSkinnedPrefix = u"TKVXSkinned";
  const UnicodeString className = AView->ClassName();
  if (className.size() >= kSkinnedPrefix.size() &&
      SameText(std::u16string_view(className).substr(0, kSkinnedPrefix.size()), kSkinnedPrefix))
    return u"Custom." + className.substr(kSkinnedPrefix.size());
  return className;
}
