#pragma once
#include "Platform/Graphics/Gdi.h"
