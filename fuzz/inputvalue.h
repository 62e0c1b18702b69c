// How the input fuzz targets read their text and hand an entity's input its
// value: lines of "<entity><type><input> <value>", one value picked by a type
// byte or the same text as several kinds of value in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>


#include "game_shared/core/gamestringpool.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/ehandle.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"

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

// One line of an input fuzz target's text: the entity picked by its first
// byte, the value type by its second, then "input argument".
struct FuzzInputLine
{
	CBaseEntity *target;
	int type;
	std::string input;
	std::string argument;
};

// Calls visit(line) for each of at most 64 lines of the text that hold at
// least two bytes (the entity byte and the type byte).
template <class Visit>
void ForEachFuzzLine(const uint8_t *data, size_t size, Visit &&visit)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	size_t start = 0;
	for (int count = 0; start < text.size() && count < 64; ++count)
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string line = text.substr(start, end - start);
		start = end + 1;
		if (line.size() >= 2)
			visit(line);
	}
}

// The line's type byte, input and argument, for the target its first byte
// picked.
inline FuzzInputLine ParseFuzzInputLine(const std::string &line, CBaseEntity *target)
{
	const std::string rest = line.substr(2);
	const size_t blank = rest.find(' ');
	return FuzzInputLine{target, static_cast<uint8_t>(line[1]), rest.substr(0, blank),
		blank == std::string::npos ? "" : rest.substr(blank + 1)};
}

// Reads the text's lines (ForEachFuzzLine). A line whose entity lives is
// run: "remove" removes the entity, "key NAME VALUE" applies a map key,
// anything else goes to deliver; after each line run, after() runs.
template <class Deliver, class After>
void RunFuzzInputLines(const uint8_t *data, size_t size, const CHandle<CBaseEntity> *handles, int handleCount,
                       Deliver &&deliver, After &&after)
{
	ForEachFuzzLine(data, size, [&](const std::string &line) {
		CBaseEntity *target = handles[static_cast<uint8_t>(line[0]) % handleCount].Get();
		if (!target)
			return;
		const FuzzInputLine parsed = ParseFuzzInputLine(line, target);
		if (parsed.input == "remove")
		{
			UTIL_RemoveEntity(target);
			gEntList.CleanupDeleteList();
		}
		else if (parsed.input == "key")
		{
			const size_t split = parsed.argument.find(' ');
			target->ApplyKeyValue(parsed.argument.substr(0, split).c_str(),
				split == std::string::npos ? "" : parsed.argument.substr(split + 1).c_str());
		}
		else
			deliver(parsed);
		after();
	});
}
