// The core library reading the application through the form framework.
#include "Platform/Controls/Forms.h"
