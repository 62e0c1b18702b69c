// The move solver: weighted angular suggestions (arcs of directions that
// attract or repel) voted into one yaw. The steering solver fills it with
// what it found in the way of an NPC and asks it for the best heading.
#pragma once

#include "server/core/entity/ehandle.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;

// A suggestion's kinds.
enum AI_MoveSuggType_t
{
	AIMST_MOVE = 0,              // the desired direction (attracting)
	AIMST_AVOID_DANGER = 1,      // an illegal move
	AIMST_AVOID_OBJECT = 2,      // blocked by an entity that is neither world nor NPC
	AIMST_AVOID_NPC = 3,         // blocked by an NPC, or an NPC or the player nearby
	AIMST_AVOID_WORLD = 4,       // blocked by the world
	AIMST_NO_KNOWLEDGE = 5,      // blocked otherwise, beyond a clear probe, or never probed
	AIMST_OSCILLATION_DETERRANCE = 6,  // turning back
	AIMST_INVALID = 7,
};

// A suggestion's flags: the side that loses weight more slowly.
#define AIMS_FAVOR_LEFT 0x1   // the bins after the centre
#define AIMS_FAVOR_RIGHT 0x2  // the bins before the centre

struct AI_MoveSuggestion_t
{
	AI_MoveSuggestion_t() = default;
	AI_MoveSuggestion_t(int kind, float weightIn, float centre, float span, CBaseEntity *entity = nullptr,
		unsigned int flagBits = 0);

	int type = AIMST_INVALID;
	float weight = 0.0f;       // a strength from 0 to 1 when made; its kind's range once solved
	float arcCenter = 0.0f;    // degrees
	float arcSpan = 0.0f;      // degrees
	CHandle<CBaseEntity> hObstacleEntity;
	unsigned int flags = 0;
};

class CAI_DirectionSolver
{
public:
	// The yaw (degrees, [0, 360)) that the suggestions and the standing
	// regulations vote for; false when no direction wins.
	bool Solve(const AI_MoveSuggestion_t *suggestions, int count, float *yaw) const;
	bool HasRegulationFor(CBaseEntity *entity) const;
	// Lines along each suggestion's arc edges and centre from the origin;
	// repelling ones |weight| x 40 + 10 units long.
	static void DrawSuggestions(const AI_MoveSuggestion_t *suggestions, int count, const Vector &origin);

	void AddRegulation(const AI_MoveSuggestion_t &suggestion) { m_Regulations.AddToTail(suggestion); }
	void ClearRegulations() { m_Regulations.RemoveAll(); }
	int NumRegulations() const { return m_Regulations.Count(); }
	const AI_MoveSuggestion_t *Regulations() const { return m_Regulations.Base(); }

private:
	CUtlVector<AI_MoveSuggestion_t> m_Regulations;
};
