// Keeps its listeners as a vector of raw pointers: a listener that removes or frees another while
// they are told is called after it went. The idiom lint refuses it.
#pragma once

#include <vector>

class IPlayerListener;

class TPlayer {
 private:
  std::vector<IPlayerListener*> FListeners;
};
