// The value an input fuzz target hands an entity's input: the type byte
// picks none, a pooled string, an integer, a float, a vector or an entity
// (the given one, none for empty text), each read from the input's text.
#pragma once

#include <cstdlib>
#include <string>

#include "game_shared/gamestringpool.h"
#include "server/core/io/variant.h"

inline variant_t FuzzInputValue(int type, const std::string &text, CBaseEntity *someone)
{
	variant_t value;
	switch (type % 6)
	{
	case 1:
		value.AssignString(MakePooledString(text.c_str()));
		break;
	case 2:
		value.AssignInt(std::atoi(text.c_str()));
		break;
	case 3:
		value.AssignFloat(static_cast<float>(std::atof(text.c_str())));
		break;
	case 4:
	{
		const float f = static_cast<float>(std::atof(text.c_str()));
		value.AssignVector(Vector(f, -f, f * 0.5f));
		break;
	}
	case 5:
		value.AssignEntity(text.empty() ? nullptr : someone);
		break;
	default:
		break;
	}
	return value;
}
