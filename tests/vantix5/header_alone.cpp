#include <vantix5/vantix5.h>
