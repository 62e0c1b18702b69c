// The decal emitter system: decals named by group ("Impact.Concrete")
// rather than by texture. It reads "scripts/decals_subrect.txt" when the
// library starts: every section but "TranslationData" is a group of decal
// textures with weights ("decals/concrete1" "1"); "TranslationData" maps a
// surface's one-character game material code to a group. At each level load
// every texture is precached as a decal (the client asks the engine for the
// index the server precached it under); a pick chooses among a group's
// textures at random by weight (the engine's random stream).
//
// A missing script leaves every table empty: picks give -1 and materials
// keep their group name.
#pragma once

#include <string>
#include <vector>

#include "game_shared/core/gamesystem.h"
#include "tier1/utlsymbolpool.h"

class IDecalEmitterSystem
{
public:
	// A precached decal of the group chosen by weight; -1 for no name, an
	// unknown or empty group, or before the first level load.
	virtual int PickDecalIndex(const char *groupName) = 0;
	// The group a surface of the material uses instead of the concrete
	// impact group.
	virtual const char *GroupForMaterial(const char *groupName, char materialCode) = 0;

protected:
	~IDecalEmitterSystem() = default;
};

class CDecalEmitterSystem : public CAutoGameSystem, public IDecalEmitterSystem
{
public:
	CDecalEmitterSystem();

	// Loads the script; always true.
	bool InitSystem() override;
	// Empties every table.
	void ShutdownSystem() override;
	// Precaches every texture as a decal.
	void OnLevelLoadBeforeEntities() override;

	int PickDecalIndex(const char *groupName) override;
	const char *GroupForMaterial(const char *groupName, char materialCode) override;

	void LoadDecalsFromScript(const char *fileName);

	struct DecalEntry
	{
		UtlSymId_t m_Texture;
		int32 m_nIndex;        // -1 until precached
		float m_flWeight;
	};
	struct DecalGroup
	{
		std::string m_Name;
		std::vector<int> m_Entries;   // positions in the entry list, in script order
	};
	const std::vector<DecalEntry> &Entries() const { return m_Entries; }
	const char *TextureName(const DecalEntry &entry) const { return m_Textures.GetString(entry.m_Texture); }

private:
	// The group of that name (ignoring case), or -1.
	int FindGroup(const char *name) const;

	CUtlSymbolPool m_Textures;
	std::vector<DecalEntry> m_Entries;
	// Kept in case-insensitive name order (a repeated name keeps both).
	std::vector<DecalGroup> m_Groups;
	// Material key (its own text, any length) to a group position.
	std::vector<std::pair<std::string, int>> m_Translations;
};

// The one decal emitter system of the library (the server and the client
// each have their own).
extern IDecalEmitterSystem *g_pDecalEmitterSystem;
