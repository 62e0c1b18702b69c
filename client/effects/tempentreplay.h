// The replays of recorded temp entities: each receiver that writes a
// "TempEntity" tool record registers, at load, the function that reads its
// kind's keys back and plays the effect (to the filter, no delay).
// C_TempEntsSystem::TriggerTempEntity calls the function of the record's
// "te" code; a code without one plays nothing. Engine thread only.
//
//	void ReplayThing(KeyValues *record, IRecipientFilter &filter) { ... }
//	CTempEntityReplayRegistration s_ThingReplay(12, ReplayThing);
#pragma once

class IRecipientFilter;
class KeyValues;

typedef void (*TempEntityReplayFn)(KeyValues *record, IRecipientFilter &filter);

// The record kinds ("te" codes 0 to 19).
#define TEMP_ENTITY_RECORD_KINDS 20

// Stores the kind's replay (a later registration replaces an earlier one);
// a kind outside 0..19 is ignored.
void RegisterTempEntityReplay(int kind, TempEntityReplayFn replay);
// The kind's replay; null for a kind without one.
TempEntityReplayFn TempEntityReplayOf(int kind);

// Registers a replay from a static object's constructor.
class CTempEntityReplayRegistration
{
public:
	CTempEntityReplayRegistration(int kind, TempEntityReplayFn replay) { RegisterTempEntityReplay(kind, replay); }
};
