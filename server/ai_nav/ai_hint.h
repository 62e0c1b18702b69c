// Hints: places in a map that tell NPCs what they may do there. So far the
// hint directory's reading of hint search flags from text (the schedule
// loader's "HintFlags" parameters) and a search that finds no hint: hint
// entities come with the navigation graph.
#pragma once

#include "server/core/entity/pointentity.h"

class CAI_BaseNPC;

// Hint search flags.
#define bits_HINT_NODE_VISIBLE 0x1
#define bits_HINT_NODE_NEAREST 0x2
#define bits_HINT_NODE_RANDOM 0x4

// A hint entity: its type, yaw, activity name and the lock an NPC holds on
// it. None exist yet (nothing creates one); the NPC's hint tasks find none.
// What a node or hint entity's map keys say about its hint.
struct HintNodeData
{
	string_t strEntityName;
	Vector vecPosition;
	short nHintType;
	int nNodeID;
	string_t strGroup;
	int iDisabled;
	string_t iszActivityName;
	int nTargetWCNodeID;
	int fIgnoreFacing;
	int minState;
	int maxState;
	int nWCNodeID;
};

class CAI_Hint : public CServerOnlyEntity
{
public:
	typedef CServerOnlyEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CAI_Hint"; }

	int HintType() const { return m_nHintType; }
	float Yaw() const { return m_flYaw; }
	// The activity or sequence name NPCs play here; null for none.
	const char *HintActivityName() const { return m_iszActivityName; }
	// Takes the lock for the NPC; false while another NPC holds it.
	bool AcquireLock(CBaseEntity *npc);
	// Gives the lock up; the hint is unusable for the delay.
	void ReleaseLock(float delay);
	bool IsLockedBy(CBaseEntity *npc) const;
	bool IsLocked() const;

	int m_nHintType = 0;
	float m_flYaw = 0.0f;
	string_t m_iszActivityName = nullptr;
	CHandle<CBaseEntity> m_hLocker;
	float m_flNextUseTime = 0.0f;
};

class CAI_HintDirectory
{
public:
	// The flags of a text, lower-cased first: 0 for an empty text or one
	// that contains "none"; else 0x1 for "visible", 0x2 for "nearest", 0x4
	// for "random" (dropped, with the developer message
	// "HINTFLAGS:%s, inconsistent, the nearest node is never a random hint
	// node, treating as nearest request!\n", when "nearest" is there too).
	static int HintFlagsFromText(const char *text);
	// A hint of any type for the NPC within the distance; none while the
	// level has no hints.
	static CAI_Hint *FindHint(CAI_BaseNPC *npc, int hintType, int flags, float maxDistance);
};
