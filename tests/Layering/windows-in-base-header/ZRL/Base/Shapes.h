#pragma once
#include "Platform/Windows/Windows.h"
