/*
 * Defines one static input object and points input at it.
 */
#include "client/game/zyrinput.h"

namespace
{
CZYRInput s_Input;
}

CInput *input = &s_Input;
