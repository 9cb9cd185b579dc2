// Made and cast as the object model says: passes the idiom lint.
#include "Shapes.h"

TOwned<TShape> MakeSquare() { return MakeOwned<TSquare>(); }

void AddSquare(TZRLObjectList<TShape>& AShapes) { AShapes.Add(MakeOwned<TSquare>()); }

TSquare* AsSquare(TObject* AObject) { return Cast<TSquare>(AObject); }  // not a dynamic_cast<>
