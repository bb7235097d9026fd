#include "objects/layers/layerpages.h"
