/*
 * Walks the server's entity list and hands the entities that the flags ask for to the pad as
 * wireframe boxes, each with an optional text label at the box's centre. The outer call first sets
 * the pad's fill state and has the engine draw the map, then sorts entities into players and
 * others to pick the flag and the colour. The same flags word is passed on, so the label bits
 * reach the per-entity call unchanged.
 */
#include "server/mapents/worldscratchpad.h"

#include <cstdio>

#include "engine/iengineserver.h"
#include "game_shared/util/scratchpad3d.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/player/baseplayer.h"

namespace
{
// Room for a label, the terminator included.
constexpr int kLabelSize = 512;
} // namespace

void ScratchPadDrawEntities(IScratchPad3D *pad, int flags)
{
	if (!pad)
		return;
	pad->ScratchPadSetRenderState(SCRATCHPAD_RS_FILLMODE, 0);
	if ((flags & SPDRAWWORLD_DRAW_WORLD) && engine)
		engine->DrawMapToScratchPad(pad, 0);
	if (!(flags & (SPDRAWWORLD_DRAW_PLAYERS | SPDRAWWORLD_DRAW_ENTITIES)))
		return;
	const Vector playerColour(1.0f, 0.5f, 0.0f);
	const Vector entityColour(0.3f, 0.3f, 1.0f);
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		// A player is dealt with here even when players are not asked for, so it does not turn up
		// in blue among the other entities.
		if (ToBasePlayer(entity))
		{
			if (flags & SPDRAWWORLD_DRAW_PLAYERS)
				ScratchPadDrawEntity(pad, flags, entity, playerColour);
		}
		else if (flags & SPDRAWWORLD_DRAW_ENTITIES)
			ScratchPadDrawEntity(pad, flags, entity, entityColour);
	}
}

void ScratchPadDrawEntity(IScratchPad3D *pad, int flags, CBaseEntity *entity, const Vector &colour)
{
	if (!pad || !entity)
		return;
	const CCollisionProperty *collision = entity->CollisionProp();
	Vector mins, maxs;
	collision->LocalBoxToWorldBox(collision->BoxMins(), collision->BoxMaxs(), &mins, &maxs);
	pad->ScratchPadDrawWireframeBox(mins, maxs, colour);

	char label[kLabelSize] = "";
	int length = 0;
	if (flags & SPDRAWWORLD_DRAW_EDICT_INDICES)
		length = std::snprintf(label, sizeof(label), "edict: %d", entity->EntityIndex());
	if (flags & SPDRAWWORLD_DRAW_ENTITY_CLASSNAMES)
	{
		// snprintf returns the length it wanted, so the checks keep the remaining size positive.
		// For edict 7 the text is 8 characters, the comma and space make 10, and the class starts
		// at offset 10.
		if (length > 0 && length < kLabelSize)
			length += std::snprintf(label + length, sizeof(label) - static_cast<size_t>(length), ", ");
		if (length >= 0 && length < kLabelSize)
			std::snprintf(label + length, sizeof(label) - static_cast<size_t>(length), "class: %s",
				entity->GetClassname());
	}
	if (!label[0])
		return;
	ScratchPadTextParams params;
	params.m_vPos = (mins + maxs) * 0.5f;
	params.m_flLetterWidth = 2.0f;
	pad->ScratchPadDrawText(label, params);
}
