// Small services the NPC code keeps for the whole server library: the NPC
// walk of the entity list, the move probe's say on traces of NPCs, bounded
// text formatting and comparison, and a decay curve.
#pragma once

class CBaseEntity;
class CBasePlayer;

// The first NPC after the entity (from the start of the list for none);
// none at the end.
CBaseEntity *NextNPC(CBaseEntity *after);
// Whether an NPC's traces pass through the other entity (its move probe's
// ignored brushes); false when the entity is no NPC.
bool NpcMoveProbeQuery(CBaseEntity *entity, CBaseEntity *other);
// The entity when it is a player, else none.
CBasePlayer *PlayerFromEntity(CBaseEntity *entity);
// printf into a 256-byte buffer: a text of up to 255 characters stays
// whole, a longer one is cut to its first 254. Answers the buffer.
char *FormatToBuffer256(char *buffer, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Case-insensitive equality; the safe form takes missing texts (equal only
// to each other).
bool StringEqualNoCase(const char *a, const char *b);
bool SafeStringEqualNoCase(const char *a, const char *b);
// fraction ^ (time / duration).
float DecayFactor(float fraction, float duration, float time);
