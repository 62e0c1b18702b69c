// The text form of dynamic interactions: the model's key text block
// "dynamic_interactions", one sub-key per interaction (see
// CAI_BaseNPC::ParseScriptedNPCInteractions).
//
//   dynamic_interactions { greet { sequence wave origin_relative "48 0 0"
//       angles_relative "0 180 0" delay 4 } }
//
// Keys: "trigger" ("auto_in_combat"), "loop_break_trigger" ("on_damage",
// "on_flashlight_illum"), "origin_relative", "angles_relative",
// "velocity_relative" (three numbers), "entry_sequence", "sequence",
// "exit_sequence", "entry_activity", "activity", "exit_activity", "delay"
// (default 10 s), "origin_max_delta" (a squared distance, default 36),
// "loop_in_action", "needs_weapon" ("ME", "THEM", "BOTH"), "weapon_mine",
// "weapon_theirs". Unknown keys are ignored; text that does not parse adds
// nothing; numbers that are not finite keep their defaults.
#pragma once

class CAI_BaseNPC;

// Adds every interaction the key text declares to the NPC, in order.
void ParseDynamicInteractionText(const char *keyText, CAI_BaseNPC *npc);
