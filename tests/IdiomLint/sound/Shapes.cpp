// Made and cast as the object model says: passes the idiom lint.
#include "Shapes.h"

TOwned<TShape> MakeSquare() { return MakeOwned<TSquare>(); }

void AddSquare(TZRLObjectList<TShape>& AShapes) { AShapes.Add(MakeOwned<TSquare>()); }

TSquare* AsSquare(TObject* AObject) { return Cast<TSquare>(AObject); }  // not a dynamic_cast<>

// Listeners kept in a callout list, and a vector of pointers that are no listeners: both pass.
struct TShapeWatchers {
  TCalloutList<TShape*, caWaitForNextWalk> FListeners;
  std::vector<TShape*> FShapes;
};
