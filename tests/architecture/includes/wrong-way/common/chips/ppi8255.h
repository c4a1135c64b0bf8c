#pragma once
#include "board/host/hostedboard.h"
