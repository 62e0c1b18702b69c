// Bullets: the description of a volley (CBaseEntity::FireBulletVolley), the
// spread of its shots, the library-wide prediction seed that makes a
// player's spread the same on its client, and the services the volley uses
// (damage to triggers along a bullet, blood, dropping a carried object).
//
// A volley traces each bullet through the world, lets triggers along its
// path see the attack, gathers the damage of consecutive hits on one target
// into the multi-damage record and applies it, plays impact effects and
// decals, handles bullets that cross water or hit breakable glass, and sends
// tracers (every n-th bullet counted library-wide).
//
// Both libraries build the volley from this source: the client fires it for
// the local player's predicted weapons, so that the shooter sees its shots at
// once with the same spread as the server's (the same seed reseeds the same
// random stream). The client gathers hits but deals no damage, and has no
// triggers to tell, no glass to pass, no held objects to drop and no sound
// events for characters.
#pragma once

#include "engine/contents.h"
#include "game_shared/entity/takedamageinfo.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity class as the server's does.
class C_BaseEntity;
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
class CBasePlayer;
#endif
class CTakeDamageInfo;
class CUserCmd;
class ConVar;

// Volley flags.
#define VOLLEY_FIRST_SHOT_ACCURATE 0x1      // of two or more bullets, the first flies exactly along the aim
#define VOLLEY_NO_DAMAGE_ACROSS_WATER 0x2   // a bullet whose path crossed water does no damage
#define VOLLEY_IMPACT_ACROSS_WATER 0x4      // a bullet whose path crossed water still shows its impact
#define VOLLEY_SOUND_ON_CHANNEL_6 0x8       // the impact sound characters hear goes on channel 6

// The volley adds DMG_NEVERGIB or DMG_ALWAYSGIB (game_shared/entity/
// takedamageinfo.h) to the damage types of its hits.

// Contents mask of blood-decal traces (the bullets use MASK_SHOT, the water
// test MASK_SHOT_WATER, engine/contents.h).
#define MASK_BLOOD_DECAL 0x4003

struct BulletVolleyInfo
{
	// Every field zero except ammo type -1 and damage-force scale 1.0; the
	// client's build starts with one shot, distance 8192 and a tracer every
	// fourth bullet.
	BulletVolleyInfo();

	int32 m_iShots;               // bullets in the volley
	Vector m_vecSrc;              // where every bullet starts
	Vector m_vecDirShooting;      // unit aim direction
	Vector m_vecSpread;           // x horizontal, y vertical spread factor (z ignored)
	float m_flDistance;           // length of each bullet trace
	int32 m_iAmmoType;            // index into the ammunition table; -1 none
	int32 m_iTracerFreq;          // 0 no tracers; n: every n-th bullet library-wide
	int32 m_iDamage;              // per bullet; 0: the game rules decide
	int32 m_iPlayerDamage;        // per bullet against players; 0: none
	int32 m_nFlags;               // VOLLEY_*
	float m_flDamageForceScale;   // multiplies each hit's push
	CBaseEntity *m_pAttacker;     // none: the shooter
	CBaseEntity *m_pAdditionalIgnoreEnt; // passed over besides the shooter
};

// The spread of the shots around one aim direction.
class ShotSpread
{
public:
	// The direction with its right and up vectors.
	explicit ShotSpread(const Vector &direction);

	// A spread direction (not normalised) for the spread factors, drawn from
	// the engine's random stream; the bias (0..1) moves the shot bias between
	// "ai_shot_bias_min" and "ai_shot_bias_max". Also kept in m_vecResult.
	Vector Apply(const Vector &spread, float bias);

	Vector m_vecDirShooting;
	Vector m_vecRight;
	Vector m_vecUp;
	Vector m_vecResult;
};

// The random seed of the user command being run (-1 for none).
void SetPredictionSeedFromCommand(const CUserCmd *command);
int GetPredictionSeed();

// The library-wide tracer counter: advanced by every bullet of a volley that
// has tracers; never reset.
int GetBulletTracerCount();

#ifndef CLIENT_DLL
// Lets the trigger entities along the line from start to end (that are not
// solid) take the damage as a traced hit, each hit applied at once.
void TraceDamageToTriggers(const CTakeDamageInfo &info, const Vector &start, const Vector &end,
	const Vector &direction);
// Blood drips of the damage (truncated) at the point.
void SpawnBloodAtPoint(const Vector &point, const Vector &direction, int bloodKind, float damage);
// When the entity's physics object is held by a player (game flag 4), the
// single-player host drops what it carries.
void ForceHolderToDropObject(CBaseEntity *entity);
// The player's eye axes, from the view angles of its state block (each
// output may be null).
void PlayerEyeAxes(CBasePlayer *player, Vector *forward, Vector *right, Vector *up);
#endif

// "ai_shot_bias_min", "ai_shot_bias_max", "ai_debug_shoot_positions".
extern ConVar ai_shot_bias_min;
extern ConVar ai_shot_bias_max;
extern ConVar ai_debug_shoot_positions;
