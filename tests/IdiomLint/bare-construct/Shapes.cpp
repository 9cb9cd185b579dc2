// Leaks the square when Add raises.
#include "Shapes.h"

void AddSquare(TZRLObjectList<TShape>& AShapes) { AShapes.Add(Construct<TSquare>()); }
