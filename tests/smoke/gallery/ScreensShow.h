#pragma once
// The screens scene's content: the template project beside the program, and each of its screens
// loaded through its description, prepared with its sample data and placed for a window's device,
// with the activity controller it is bound to. Apart from the gallery's window code, whose control
// headers do not go with the views'.

#include <cstddef>
#include <memory>

#include "Platform/Graphics/Gdi.h"
#include "Scenes.h"

class TScreensShow {
 public:
  TScreensShow();
  // The trees before the controllers they are bound to, the palette before its skin.
  ~TScreensShow();
  TScreensShow(const TScreensShow&) = delete;
  TScreensShow& operator=(const TScreensShow&) = delete;

  // The six screens of AWindow's device, each laid out in its frame's content at the device's
  // density; they follow those of the windows loaded before.
  void Load(const ScreensScene::TWindow& AWindow);
  // AWindow's frames, their status bars and system buttons, and their screens, the first of them
  // the view at AFirstView.
  void Paint(HDC ADC, const ScreensScene::TWindow& AWindow, size_t AFirstView);

 private:
  struct TData;
  std::unique_ptr<TData> FData;
};
