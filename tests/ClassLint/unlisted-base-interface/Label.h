#pragma once
// Lists IResizable but not IDrawable, from which IResizable derives: Supports<IDrawable> would
// answer empty.

class TLabel : public TObject, public virtual IResizable {
  ZRL_CLASS(TLabel, TObject)
};
