// The door sounds and surface property a door model names in its key text:
//
//   door_options
//   {
//       defaults  { open "Door.Open" close "Door.Close" move "Door.Move" locked "Door.Locked" unlocked "Door.Unlocked" }
//       skin0     { open "..." close "..." move "..." surfaceprop "wood" }
//       hardware1 { locked "..." unlocked "..." }
//   }
//
// The skin block of the door's skin gives "open", "close", "move" and
// "surfaceprop"; the hardware block of its hardware type gives "locked" and
// "unlocked"; "defaults" fills whichever of the five is still missing.
#pragma once

#include <string>

struct DoorModelOptions
{
	std::string open, close, move, locked, unlocked;
	std::string surfaceProp;       // the skin block's "surfaceprop" ("" when it has none)
	bool hasSkinBlock = false;     // the door's skin has a block
};

// Reads the model key text (top-level blocks, as a model file keeps them);
// false when the text has no "door_options" block or cannot be read. Text of
// any content is read safely.
bool ReadDoorOptions(const char *keyValueText, int skin, int hardware, DoorModelOptions &out);
