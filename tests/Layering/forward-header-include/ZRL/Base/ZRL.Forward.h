/*
 * Declares TShape by name alone, after including the object header.
 */
#pragma once
#include "Platform/System/Object.h"

class TShape;
