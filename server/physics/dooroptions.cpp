/*
 * Picks the sounds and surface property for one skin and one hardware type out of a door model's
 * key text. ReadDoorOptions copies the specific blocks first and then lets "defaults" fill the
 * gaps, so a specific value wins; the parsed tree is destroyed on each way out.
 */
#include "server/physics/dooroptions.h"

#include <cstdio>

#include "tier1/keyvalues.h"

namespace
{
// A value of the block, "" when the block or the key is missing.
std::string Value(KeyValues *block, const char *key)
{
	if (!block)
		return std::string();
	KeyValues *value = block->LookupKey(key);
	// A key that holds a block instead of a value counts as missing.
	return value && !value->FirstChild() ? std::string(value->ReadString()) : std::string();
}

void FillMissing(std::string &field, KeyValues *block, const char *key)
{
	if (field.empty())
		field = Value(block, key);
}
} // namespace

bool ReadDoorOptions(const char *keyValueText, int skin, int hardware, DoorModelOptions &out)
{
	out = DoorModelOptions();
	if (!keyValueText || !keyValueText[0])
		return false;
	// The text may hold several top-level blocks, so one root is put around them and
	// "door_options" becomes its child.
	const std::string wrapped = std::string("\"ModelKeys\" {\n") + keyValueText + "\n}\n";
	KeyValues *values = new KeyValues("");
	if (!values->LoadFromText("door_options", wrapped.c_str()))
	{
		values->Destroy();
		return false;
	}
	KeyValues *options = values->LookupKey("door_options");
	if (!options || !options->FirstChild())
	{
		values->Destroy();
		return false;
	}
	char name[32];
	snprintf(name, sizeof(name), "skin%d", skin);
	// An empty skin block counts as none, so hasSkinBlock stays false.
	if (KeyValues *skinBlock = options->LookupKey(name); skinBlock && skinBlock->FirstChild())
	{
		out.hasSkinBlock = true;
		out.open = Value(skinBlock, "open");
		out.close = Value(skinBlock, "close");
		out.move = Value(skinBlock, "move");
		out.surfaceProp = Value(skinBlock, "surfaceprop");
	}
	snprintf(name, sizeof(name), "hardware%d", hardware);
	if (KeyValues *hardwareBlock = options->LookupKey(name))
	{
		out.locked = Value(hardwareBlock, "locked");
		out.unlocked = Value(hardwareBlock, "unlocked");
	}
	// The surface property is not tested, as "defaults" never supplies it.
	if (out.open.empty() || out.close.empty() || out.move.empty() || out.locked.empty() || out.unlocked.empty())
	{
		KeyValues *defaults = options->LookupKey("defaults");
		FillMissing(out.open, defaults, "open");
		FillMissing(out.close, defaults, "close");
		FillMissing(out.move, defaults, "move");
		FillMissing(out.locked, defaults, "locked");
		FillMissing(out.unlocked, defaults, "unlocked");
	}
	values->Destroy();
	return true;
}
