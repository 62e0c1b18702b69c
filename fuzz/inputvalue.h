// How the input fuzz targets hand an entity's input its value: one value
// picked by a type byte, or the same text as several kinds of value in turn.
#pragma once

#include <cstdlib>
#include <string>

#include "game_shared/gamestringpool.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/variant.h"

// The type byte picks none, a pooled string, an integer, a float, a vector or
// an entity (the given one, none for empty text), each read from the text.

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

// The input with the text as a pooled string, then as a float, then as an
// integer, while the entity lives (an input may remove it).
inline void DeliverAsTextFloatInt(const CHandle<CBaseEntity> &handle, const std::string &input, const std::string &text)
{
	variant_t asText;
	asText.AssignString(MakePooledString(text.c_str()));
	variant_t asFloat;
	asFloat.AssignFloat(static_cast<float>(std::atof(text.c_str())));
	variant_t asInt;
	asInt.AssignInt(std::atoi(text.c_str()));
	for (const variant_t &value : {asText, asFloat, asInt})
	{
		CBaseEntity *entity = handle.Get();
		if (!entity || entity->IsMarkedForDeletion())
			return;
		entity->ReceiveInput(input.c_str(), nullptr, nullptr, value, 0);
	}
}

// The input from the activator with the text as a pooled string, then as a
// float, then from nobody with no value, while the entity lives.
inline void DeliverAsTextFloatNone(const CHandle<CBaseEntity> &handle, const std::string &input, const std::string &text,
                                   CBaseEntity *activator)
{
	variant_t asText;
	asText.AssignString(MakePooledString(text.c_str()));
	variant_t asFloat;
	asFloat.AssignFloat(static_cast<float>(std::atof(text.c_str())));
	const variant_t none;
	const struct
	{
		const variant_t &value;
		CBaseEntity *from;
	} steps[] = {{asText, activator}, {asFloat, activator}, {none, nullptr}};
	for (const auto &step : steps)
	{
		CBaseEntity *entity = handle.Get();
		if (!entity)
			return;
		entity->ReceiveInput(input.c_str(), step.from, step.from, step.value, 0);
	}
}
