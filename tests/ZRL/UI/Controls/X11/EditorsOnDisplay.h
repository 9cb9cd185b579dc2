#pragma once
// What the editors' tests on a display share: the user's keys through XTest from the second
// connection, points of a control on the root window, and the clipboard read and owned by another
// client (xclip). Include it after every header of the program: it brings Xlib's macros.

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>

#include "Platform/Controls/Forms.h"
#include "ZRL/UI/X11/UIOnDisplayFixture.h"
#include "Platform/X11/SpareKeys.h"

class EditorsOnDisplayFixture : public ProgramOnDisplayFixture {
 protected:
  // Pressed and released; AHeld go down around it.
  void Type(KeyCode AKey, std::initializer_list<KeyCode> AHeld = {}) {
    for (KeyCode held : AHeld) XTestFakeKeyEvent(FUser, held, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, AKey, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, AKey, Xlib::FalseValue, CurrentTime);
    for (KeyCode held : AHeld) XTestFakeKeyEvent(FUser, held, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  KeyCode Key(KeySym AKeysym) { return XKeysymToKeycode(FUser, AKeysym); }
  // The backend hears of a new keyboard mapping before the keys come: the server has sent the
  // notice once its connection is in step, and the program's loop reads it.
  void TakeKeyboardMapping() {
    XSync(FUser, Xlib::FalseValue);
    FBackend->Sync();
    FApplication->ProcessMessages();
  }
  // P of the control (its client coordinates) on the root window, the control on AForm.
  TPoint OnRoot(TControl* AControl, TWinControl* AForm, const TPoint& P) {
    const TPoint inForm = AControl->ClientToParent(P, AForm);
    const TPoint origin = RootPosition(AForm);
    return TPoint(origin.X + inForm.X, origin.Y + inForm.Y);
  }
  // What another client reads from the clipboard, served by the program meanwhile.
  std::string ReadClipboardAsAnotherClient() {
    std::string printed;
    std::atomic<bool> done{false};
    std::thread reader([&] {
      if (FILE* pipe = ::popen("xclip -o -selection clipboard 2>&1", "r")) {
        char buffer[256];
        while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) printed.append(buffer, got);
        ::pclose(pipe);
      }
      done = true;
    });
    const bool served = PumpUntil([&] { return done.load(); });
    reader.join();
    EXPECT_TRUE(served);
    return printed;
  }
  // Another client takes the clipboard with the text and keeps it (xclip stays behind to serve it
  // until someone else takes the clipboard). xclip's first process may end before the one it leaves
  // behind owns the clipboard: the wait is for the server to name another owner.
  void OwnClipboardAsAnotherClient(const std::string& AText) {
    const Atom clipboard = XInternAtom(FUser, "CLIPBOARD", Xlib::FalseValue);
    const Window before = XGetSelectionOwner(FUser, clipboard);
    FILE* pipe = ::popen("xclip -i -selection clipboard", "w");
    ASSERT_NE(pipe, nullptr);
    std::fwrite(AText.data(), 1, AText.size(), pipe);
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_TRUE(PumpUntil([&] {
      const Window owner = XGetSelectionOwner(FUser, clipboard);
      return owner != 0 && owner != before;  // 0: no owner
    })) << "xclip did not take the clipboard";
  }
};
