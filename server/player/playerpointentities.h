// Point entities that act on players, and the pickers debug commands use to
// find what a player aims at.
//
// player_weaponstrip (CStripWeapons): "Strip" and use take every weapon of
// the target player, "StripWeaponsAndSuit" its suit as well.
// player_speedmod (CMovementSpeedMod): "ModifySpeed" sets the target
// player's lagged-movement value (the movement scales its frame time by
// it) to the input's float, or 0 for a value of another type.
// The target player is the activator when it is a player; else, outside
// deathmatch, the single-player host; else nobody.
// player_loadsaved (CRevertSaved): use or "Reload" fades every screen out
// to its render colour ("duration", "holdtime"), freezes the single-player
// host as dead, and "loadtime" seconds later (outside deathmatch) has the
// engine reload the last saved game.
#pragma once

#include "server/core/entity/pointentity.h"

class CAI_GraphNode;
class CAI_GraphLink;
class CBasePlayer;

class CStripWeapons : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CStripWeapons"; }
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void InputStripWeapons(inputdata_t &data);
	void InputStripWeaponsAndSuit(inputdata_t &data);
};

class CMovementSpeedMod : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CMovementSpeedMod"; }

	void InputSpeedMod(inputdata_t &data);
};

class CRevertSaved : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CRevertSaved"; }
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void InputReload(inputdata_t &data);
	void LoadThink();

	float m_loadTime = 0.0f;
	float m_Duration = 0.0f;
	float m_HoldTime = 0.0f;

private:
	void StartReload();
};

// spraycan (CSprayCan): started for a player, it sprays the player's decal
// where a 128-unit line along the player's eye angles from 32 units above
// its centre ends, then goes (no code starts one; one made by classname
// does nothing). Never saved.
class CSprayCan : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CSprayCan"; }
	void PrecacheAssets() override;
	int GetCapabilityFlags() override { return FCAP_DONT_SAVE; }

	void StartFor(CBasePlayer *owner);
	void SprayThink();
};

// A blood splat (no classname): started for an owner, 0.1 s later it puts
// red blood where a 128-unit line along the owner's angles ends (not while
// "g_Language" is 1), then goes.
class CBloodSplat : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBloodSplat"; }

	void StartFor(CBaseEntity *owner);
	void SplatThink();
};

// A "player_loadsaved" made by code: placed, spawned, then given its fade
// duration, hold time and load time.
CRevertSaved *CreateRevertSaved(const Vector &origin, float duration, float holdTime, float loadTime);

// The player a player entity acts on for the activator (see above).
CBasePlayer *PointEntityTargetPlayer(CBaseEntity *activator);

// What the player aims at: the entity (not the world) a 16384-unit line
// along its view hits; else the nearest entity within cosine 0.95 of its
// view (neither the world nor the sound entity).
CBaseEntity *FindEntityUnderAim(CBaseEntity *player);
// The entity of the classname the player aims at: the one a 16384-unit line
// along its view hits, else the nearest one within cosine 0.95 of its view.
CBaseEntity *FindEntityOfClassUnderAim(CBaseEntity *player, const char *classname);
// The non-player character a 1024-unit line from the player's eyes along
// the direction hits (mask 0x4600400B); none otherwise.
CBaseEntity *FindAICharacterAlong(CBaseEntity *player, const Vector &direction);
// The navigation node (of the type, or any for NODE_ANY) whose direction
// from the player's eyes is nearest its view within cosine 0.9, deleted
// nodes passed over; and the node-graph link whose middle lies nearest the
// view ray. None while the level has no node graph.
CAI_GraphNode *FindAINodeUnderAim(CBaseEntity *player, int nodeType = 0);
CAI_GraphLink *FindAILinkUnderAim(CBaseEntity *player);
