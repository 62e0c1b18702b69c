/*
 * Keeps the table of ammunition types and answers queries about them by index. Types are appended
 * one at a time, with their damage and carry limits given either as plain numbers or as the names
 * of console variables. Both ways share one step that fills the common fields, and the getters
 * resolve number or variable at each query. The game's own table is built on the first request for
 * it.
 */
#include "game_shared/player/ammodef.h"

#include <cstring>

#include "engine/icvar.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// Slot 0 is never filled, so the first type gets index 1 and the table holds at most
// MAX_AMMO_TYPES - 1 types.
CAmmoDef::CAmmoDef() : m_nAmmoIndex(1)
{
	memset(m_AmmoType, 0, sizeof(m_AmmoType));
}

CAmmoDef::~CAmmoDef()
{
	// Unused slots still hold the null names of the constructor's memset, which delete[] ignores.
	for (int i = 1; i < MAX_AMMO_TYPES; i++)
		delete[] m_AmmoType[i].m_pName;
}

// Fills the next free slot but does not claim it: the caller sets the remaining fields and then
// raises m_nAmmoIndex. Returns null when the table is full, and the type is then dropped silently.
// The name is copied, so the caller's string need not outlive the call.
AmmoRecord *CAmmoDef::BeginRecord(const char *name, int damageType, int tracerKind, float physicsForce, int flags,
	int minSplashSize, int maxSplashSize)
{
	if (m_nAmmoIndex >= MAX_AMMO_TYPES)
		return nullptr;
	AmmoRecord &record = m_AmmoType[m_nAmmoIndex];
	const char *text = name ? name : "";
	const int length = V_StrLen(text);
	record.m_pName = new char[length + 1];
	memcpy(record.m_pName, text, static_cast<size_t>(length) + 1);
	record.m_nDamageType = damageType;
	record.m_nTracerKind = tracerKind;
	record.m_flPhysicsForce = physicsForce;
	record.m_nFlags = flags;
	record.m_nMinSplashSize = minSplashSize;
	record.m_nMaxSplashSize = maxSplashSize;
	return &record;
}

void CAmmoDef::AddAmmoTypeByValues(const char *name, int damageType, int tracerKind, int playerDamage, int npcDamage,
	int maxCarry, float physicsForce, int flags, int minSplashSize, int maxSplashSize)
{
	AmmoRecord *record =
		BeginRecord(name, damageType, tracerKind, physicsForce, flags, minSplashSize, maxSplashSize);
	if (!record)
		return;
	record->m_nPlayerDamage = playerDamage;
	record->m_nNPCDamage = npcDamage;
	record->m_nMaxCarry = maxCarry;
	// Without variables, a plain value of -1 still counts as "read it" in the getters and comes
	// out as 0.
	record->m_pPlayerDamageVar = nullptr;
	record->m_pNPCDamageVar = nullptr;
	record->m_pMaxCarryVar = nullptr;
	m_nAmmoIndex++;
}

namespace
{
// Looks the variable up for a type; the pointer (none when absent, with a
// report) and the value that stands for "read it": -1. No name: none and 0.
void BindVariable(const char *ammoName, const char *variableName, const ConVar *&variable, int32 &value)
{
	variable = nullptr;
	value = 0;
	if (!variableName)
		return;
	// Looked up once, at registration, so a variable registered later is not picked up. A missing
	// one leaves a null pointer beside the -1, which the getters turn into 0.
	variable = g_pCVar ? g_pCVar->FindVar(variableName) : nullptr;
	if (!variable)
		Msg("ERROR: Ammo (%s) found no CVar named (%s)\n", ammoName ? ammoName : "", variableName);
	value = -1;
}
} // namespace

void CAmmoDef::AddAmmoTypeByVariables(const char *name, int damageType, int tracerKind, const char *playerDamageVar,
	const char *npcDamageVar, const char *maxCarryVar, float physicsForce, int flags, int minSplashSize,
	int maxSplashSize)
{
	AmmoRecord *record =
		BeginRecord(name, damageType, tracerKind, physicsForce, flags, minSplashSize, maxSplashSize);
	if (!record)
		return;
	BindVariable(name, playerDamageVar, record->m_pPlayerDamageVar, record->m_nPlayerDamage);
	BindVariable(name, npcDamageVar, record->m_pNPCDamageVar, record->m_nNPCDamage);
	BindVariable(name, maxCarryVar, record->m_pMaxCarryVar, record->m_nMaxCarry);
	m_nAmmoIndex++;
}

int CAmmoDef::FindAmmoIndex(const char *name) const
{
	if (!name)
		return -1;
	// Names are not checked for duplicates when added; the lowest index wins here.
	for (int i = 1; i < m_nAmmoIndex; i++)
	{
		if (V_CompareNoCase(m_AmmoType[i].m_pName, name) == 0)
			return i;
	}
	return -1;
}

const AmmoRecord *CAmmoDef::RecordAt(int index) const
{
	// Index 0 passes this test and gives the unfilled, zeroed record.
	if (index >= m_nAmmoIndex || index < 0)
		return nullptr;
	return &m_AmmoType[index];
}

int CAmmoDef::DamageTypeOf(int index) const
{
	return IsValidIndex(index) ? m_AmmoType[index].m_nDamageType : 0;
}

int CAmmoDef::FlagsOf(int index) const
{
	return IsValidIndex(index) ? m_AmmoType[index].m_nFlags : 0;
}

int CAmmoDef::MinSplashSizeOf(int index) const
{
	// An invalid index gives 4 here and 8 for the maximum, the sizes the game's types are
	// registered with, rather than 0.
	return IsValidIndex(index) ? m_AmmoType[index].m_nMinSplashSize : 4;
}

int CAmmoDef::MaxSplashSizeOf(int index) const
{
	return IsValidIndex(index) ? m_AmmoType[index].m_nMaxSplashSize : 8;
}

int CAmmoDef::TracerKindOf(int index) const
{
	return IsValidIndex(index) ? m_AmmoType[index].m_nTracerKind : 0;
}

float CAmmoDef::PhysicsForceOf(int index) const
{
	return IsValidIndex(index) ? m_AmmoType[index].m_flPhysicsForce : 0.0f;
}

int CAmmoDef::ValueOrVariable(int value, const ConVar *variable)
{
	if (value != -1)
		return value;
	// Read at each query, so a changed variable takes effect at once; the fraction is cut off,
	// 12.9 giving 12.
	return variable ? static_cast<int>(variable->GetFloat()) : 0;
}

int CAmmoDef::PlayerDamageOf(int index) const
{
	if (!IsValidIndex(index))
		return 0;
	return ValueOrVariable(m_AmmoType[index].m_nPlayerDamage, m_AmmoType[index].m_pPlayerDamageVar);
}

int CAmmoDef::NPCDamageOf(int index) const
{
	if (!IsValidIndex(index))
		return 0;
	return ValueOrVariable(m_AmmoType[index].m_nNPCDamage, m_AmmoType[index].m_pNPCDamageVar);
}

int CAmmoDef::MaxCarryOf(int index) const
{
	if (!IsValidIndex(index))
		return 0;
	return ValueOrVariable(m_AmmoType[index].m_nMaxCarry, m_AmmoType[index].m_pMaxCarryVar);
}

namespace
{
// The game's ammunition: no player or NPC damage of their own (the weapons
// give it), splash sizes 4 and 8.
struct GameAmmoType
{
	const char *name;
	int damageType;
	int tracerKind;
	int maxCarry;
	float physicsForce;
};

// The order sets the indices: AMMO_GRENADE becomes 1 and AMMO_10G_SHELL 11. Inserting or moving a
// row renumbers the types after it.
const GameAmmoType kGameAmmoTypes[] = {
	{"AMMO_GRENADE", 64, 1, 1, 1.0f},
	{"AMMO_SMOKEGRENADE", 64, 1, 2, 1.0f},
	{"AMMO_BULLETS", 2, 0, 400, 1000.0f},
	{"AMMO_PRI", 2, 0, 400, 1000.0f},
	{"AMMO_SEC", 2, 0, 80, 1000.0f},
	{"AMMO_6.8MM", 2, 0, 400, 1000.0f},
	{"AMMO_5_7MM", 2, 1, 500, 1000.0f},
	{"AMMO_SMAC", 2, 1, 400, 1000.0f},
	{"AMMO_11.5MM", 2, 0, 270, 1000.0f},
	{"AMMO_8_MM", 2, 0, 270, 1000.0f},
	{"AMMO_10G_SHELL", 2, 0, 180, 1000.0f},
};

// Filling the table in a constructor lets the static below be complete before its address is first
// handed out.
struct GameAmmoTable
{
	CAmmoDef table;
	GameAmmoTable()
	{
		for (const GameAmmoType &type : kGameAmmoTypes)
			table.AddAmmoTypeByValues(type.name, type.damageType, type.tracerKind, 0, 0, type.maxCarry,
				type.physicsForce, 0, 4, 8);
	}
};
} // namespace

CAmmoDef *AmmoDefinitions()
{
	// Shared by all callers, who may append further types through the pointer; those follow the
	// built-in ones.
	static GameAmmoTable s_AmmoDef;
	return &s_AmmoDef.table;
}
