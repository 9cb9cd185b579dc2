#pragma once
// Would report "TShape", and the class registry would make a TShape for it.

class TSquare : public TShape {
 public:
  int Side = 0;
};
