#include <gtest/gtest.h>

#include "Platform/Classes/Resources.h"
#include "Platform/Graphics/PictureResources.h"
#include "ThemeEditor/KVX.Skin.Images.h"

// The skin model's start adds its pictures to the program's module.
TEST(SkinResources, TheDefaultLogoIsAProgramResource) {
  TResourceStream stream(HInstance(), u"default_logo", RT_PNG);
  TOwned<TKVXSmartImage> logo = MakeOwned<TKVXSmartImage>();
  logo->LoadFromStream(&stream);
  EXPECT_EQ(logo->Width(), 128);
  EXPECT_EQ(logo->Height(), 128);
  EXPECT_FALSE(logo->IsGrayscale());
}
