// CAmmoDef: the table of ammunition types. Each type has a name and, for a
// hit, its damage-type bits, tracer kind, physics force, water-splash sizes
// and flags, and the damage it does to players and to NPCs and the most a
// character may carry, each either fixed or read from a console variable.
//
// Index 0 is never used: the first type added gets index 1, and at most 31
// types exist. An index is valid when it is at least 1 and below the count;
// an invalid index reads as 0 (splash sizes 4 and 8).
//
// The library has one table (AmmoDefinitions), built on first use with the
// game's eleven types (indices 1 to 11, "AMMO_GRENADE" to "AMMO_10G_SHELL").
#pragma once

#include "tier0/platform.h"

class ConVar;

// Ammunition flags.
#define AMMO_FORCE_DROP_IF_CARRIED 0x1                  // a struck object drops from a player's physics grip
#define AMMO_INTERPRET_PLRDAMAGE_AS_DAMAGE_TO_PLAYER 0x2 // a bullet without its own damage uses this type's player damage

// The value of a maximum carry that means unlimited.
#define AMMO_MAX_CARRY_INFINITE (-2)

struct AmmoRecord
{
	char *m_pName;          // owned copy
	int32 m_nDamageType;
	int32 m_nTracerKind;
	float m_flPhysicsForce;
	int32 m_nMinSplashSize;
	int32 m_nMaxSplashSize;
	int32 m_nFlags;
	int32 m_nPlayerDamage;  // -1: read from m_pPlayerDamageVar
	int32 m_nNPCDamage;     // -1: read from m_pNPCDamageVar
	int32 m_nMaxCarry;      // -1: read from m_pMaxCarryVar; -2 unlimited
	const ConVar *m_pPlayerDamageVar;
	const ConVar *m_pNPCDamageVar;
	const ConVar *m_pMaxCarryVar;
};

#define MAX_AMMO_TYPES 32

class CAmmoDef
{
public:
	// Count 1, every record cleared.
	CAmmoDef();
	virtual ~CAmmoDef();
	CAmmoDef(const CAmmoDef &) = delete;
	CAmmoDef &operator=(const CAmmoDef &) = delete;

	// Adds a type with fixed values; a full table (count 32) refuses it.
	void AddAmmoTypeByValues(const char *name, int damageType, int tracerKind, int playerDamage, int npcDamage,
		int maxCarry, float physicsForce, int flags, int minSplashSize = 4, int maxSplashSize = 8);
	// Adds a type whose player damage, NPC damage and maximum carry come from
	// the console variables of those names (a null name leaves that value 0);
	// a variable that does not exist is reported and reads as 0.
	void AddAmmoTypeByVariables(const char *name, int damageType, int tracerKind, const char *playerDamageVar,
		const char *npcDamageVar, const char *maxCarryVar, float physicsForce, int flags, int minSplashSize = 4,
		int maxSplashSize = 8);

	// The first type from 1 upward whose name equals the name ignoring case;
	// -1 for none or an unknown name.
	int FindAmmoIndex(const char *name) const;
	// The record of an index below the count, else none.
	const AmmoRecord *RecordAt(int index) const;
	int Count() const { return m_nAmmoIndex; }

	int DamageTypeOf(int index) const;
	int FlagsOf(int index) const;
	int MinSplashSizeOf(int index) const;
	int MaxSplashSizeOf(int index) const;
	int TracerKindOf(int index) const;
	float PhysicsForceOf(int index) const;
	// The stored value, or for -1 the variable's value truncated towards zero
	// (0 without a variable).
	int PlayerDamageOf(int index) const;
	int NPCDamageOf(int index) const;
	int MaxCarryOf(int index) const;

private:
	bool IsValidIndex(int index) const { return index >= 1 && index < m_nAmmoIndex; }
	// Starts a new record (false when the table is full).
	AmmoRecord *BeginRecord(const char *name, int damageType, int tracerKind, float physicsForce, int flags,
		int minSplashSize, int maxSplashSize);
	static int ValueOrVariable(int value, const ConVar *variable);

	int32 m_nAmmoIndex;
	AmmoRecord m_AmmoType[MAX_AMMO_TYPES];
};

// The library's ammunition table, built on first use with the game's types.
CAmmoDef *AmmoDefinitions();
