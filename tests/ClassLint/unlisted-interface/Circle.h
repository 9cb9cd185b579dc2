#pragma once
// Supports<IResizable> would answer empty: the list below leaves it out.

class TCircle : public TShape, public virtual IResizable {
  ZRL_CLASS(TCircle, TShape)
};
