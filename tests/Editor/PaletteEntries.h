#pragma once
// The twelve palette entries in the order the main window offers them, all in group 0: the palette
// tests and the gallery's "desktop" scene fill their bars with them.

#include <vector>

#include "Editor/KVX.Designer.Palette.h"

inline const std::vector<TKVXComponentInfoClass>& PaletteEntries() {
  static const std::vector<TKVXComponentInfoClass> entries{
      TKVXComponentInfoSkinnedButton::Class(),
      TKVXComponentInfoSkinnedContainer::Class(),
      TKVXComponentInfoSkinnedScrollView::Class(),
      TKVXComponentInfoSkinnedHorizontalScrollView::Class(),
      TKVXComponentInfoSkinnedPaginatedContainer::Class(),
      TKVXComponentInfoSkinnedControl::Class(),
      TKVXComponentInfoSkinnedImageDisplay::Class(),
      TKVXComponentInfoSkinnedEqualizerDisplay::Class(),
      TKVXComponentInfoSkinnedLabel::Class(),
      TKVXComponentInfoSkinnedSlider::Class(),
      TKVXComponentInfoSkinnedWaveformSlider::Class(),
      TKVXComponentInfoSkinnedEdit::Class()};
  return entries;
}
