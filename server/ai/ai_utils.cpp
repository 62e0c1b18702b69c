/*
 * Small helpers that keep no state of their own; only the NPC walk reads shared data, the global
 * entity list.
 */
#include "server/ai/ai_utils.h"

#include <cmath>
#include <cstdarg>
#include <strings.h>

#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/core/level/entitylist.h"
#include "server/player/baseplayer.h"
#include "tier1/strtools.h"

CBaseEntity *NextNPC(CBaseEntity *after)
{
	for (CBaseEntity *entity = gEntList.EntityAfter(after); entity; entity = gEntList.EntityAfter(entity))
	{
		if (entity->IsNonPlayerCharacter())
			return entity;
	}
	return nullptr;
}

bool NpcMoveProbeQuery(CBaseEntity *entity, CBaseEntity *other)
{
	CAI_BaseNPC *npc = ToNPC(entity);
	return npc && npc->GetMoveProbe() && npc->GetMoveProbe()->IsIgnoredBrush(other);
}

CBasePlayer *PlayerFromEntity(CBaseEntity *entity)
{
	return entity && entity->IsPlayerClass() ? static_cast<CBasePlayer *>(entity) : nullptr;
}

char *FormatToBuffer256(char *buffer, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(buffer, 255, format, args);
	va_end(args);
	// The formatter is given 255 bytes and this writes the 256th, so the caller's buffer must
	// really hold 256.
	buffer[255] = '\0';
	return buffer;
}

bool StringEqualNoCase(const char *a, const char *b)
{
	return strcasecmp(a, b) == 0;
}

bool SafeStringEqualNoCase(const char *a, const char *b)
{
	if (a == b)
		return true;
	// Two nulls already matched above, so a null here means a mismatch and strcasecmp never gets
	// one.
	if (!a || !b)
		return false;
	return strcasecmp(a, b) == 0;
}

float DecayFactor(float fraction, float duration, float time)
{
	// With fraction 0.5, duration 2 and time 4: log2 is -1, scaled to -2, and exp2 gives 0.25.
	return std::exp2(std::log2(fraction) * time / duration);
}
