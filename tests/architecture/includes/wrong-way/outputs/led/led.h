#pragma once
#include "board/view/boardview.h"
#include "led.h"
