#pragma once
#include "ZRL/Base/ZRL.Classes.Collections.h"
