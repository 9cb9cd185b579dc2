// Casts one of our classes past its class information.
#include "Shapes.h"

TSquare* AsSquare(TObject* AObject) { return dynamic_cast<TSquare*>(AObject); }
