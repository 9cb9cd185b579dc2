#include "ThemeEditor/KVX.Skin.Controllers.h"

ZRL_IMPLEMENT_CLASS(TKVXActivityController)

// The binders and links come with the player's screens; until then nothing is registered or filled.
void TKVXActivityController::SetBindingLink(const UnicodeString& /*AExpr*/, const UnicodeString& /*APrevExpr*/,
                                            TKVXBaseControl* /*AView*/, int32_t /*ALinkType*/) {}

void TKVXActivityController::RefreshData(const UnicodeString& /*AExpr*/, TKVXBaseControl* /*AView*/) {}
