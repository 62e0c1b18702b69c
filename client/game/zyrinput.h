// The game's input object: the client's input (CInput) as it is, the one
// library-wide instance that the input pointer names.
#pragma once

#include "client/input/input.h"

class CZYRInput : public CInput
{
};
