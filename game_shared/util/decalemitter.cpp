/*
 * Loads decal groups from a script and picks a decal from a group at random by weight. Groups and
 * translations refer to each other by position in shared lists, so those lists must not be
 * reordered once filled. Loading leaves the entries without an engine index; each level load fills
 * it in, and PickDecalIndex returns it. A caller with a surface material runs the group name
 * through GroupForMaterial first.
 */
#include "game_shared/util/decalemitter.h"

#include <cstdlib>

#include "engine/ienginerandom.h"
#include "sharedutil.h"
#ifdef CLIENT_DLL
#include "engine/iengineclient.h"
#else
#include "engine/iengineserver.h"
#endif
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
CDecalEmitterSystem g_DecalEmitterSystem;

constexpr char kDecalScript[] = "scripts/decals_subrect.txt";
constexpr char kTranslationSection[] = "TranslationData";
constexpr char kConcreteImpactGroup[] = "Impact.Concrete";

float RandomFloatFromEngine(float low, float high)
{
	// Without the engine's stream the low bound is returned; in PickDecalIndex that is 0, so the
	// last entry with a positive weight wins.
	return random_stream ? random_stream->RandomFloat(low, high) : low;
}
} // namespace

IDecalEmitterSystem *g_pDecalEmitterSystem = &g_DecalEmitterSystem;

CDecalEmitterSystem::CDecalEmitterSystem() : CAutoGameSystem("CDecalEmitterSystem")
{
}

bool CDecalEmitterSystem::InitSystem()
{
	LoadDecalsFromScript(kDecalScript);
	return true;
}

void CDecalEmitterSystem::ShutdownSystem()
{
	m_Textures.Clear();
	m_Groups.clear();
	m_Entries.clear();
	m_Translations.clear();
}

void CDecalEmitterSystem::OnLevelLoadBeforeEntities()
{
	// Indices are asked for again at each level load, replacing those of the previous level.
	for (DecalEntry &entry : m_Entries)
	{
		const char *texture = m_Textures.GetString(entry.m_Texture);
#ifdef CLIENT_DLL
		entry.m_nIndex = engine ? engine->DecalIndexByName(texture) : -1;
#else
		entry.m_nIndex = engine ? engine->PrecacheDecal(texture, false) : -1;
#endif
	}
}

void CDecalEmitterSystem::LoadDecalsFromScript(const char *fileName)
{
	KeyValues *script = new KeyValues(fileName);
	KeyValues *translation = nullptr;
	if (!script->ReadFromFile(g_pFullFileSystem, fileName))
	{
		Msg("CDecalEmitterSystem::LoadDecalsFromScript:  Unable to load '%s'\n", fileName);
	}
	else
	{
		for (KeyValues *section = script; section; section = section->NextSibling())
		{
			// Only remembered here, since its pairs may name groups that come later in the script.
			if (!V_CompareNoCase(section->GetKeyNameText(), kTranslationSection))
			{
				translation = section;
				continue;
			}
			if (!section->FirstChild())
				continue;
			DecalGroup group;
			group.m_Name = section->GetKeyNameText();
			for (KeyValues *decal = section->FirstChild(); decal; decal = decal->NextSibling())
			{
				DecalEntry entry;
				entry.m_Texture = m_Textures.AddString(decal->GetKeyNameText());
				entry.m_nIndex = -1;
				// A text that is not a number gives the weight 0.
				entry.m_flWeight = static_cast<float>(atof(decal->ReadString()));
				group.m_Entries.push_back(static_cast<int>(m_Entries.size()));
				m_Entries.push_back(entry);
			}
			m_Groups.push_back(std::move(group));
		}
	}

	if (translation)
	{
		for (KeyValues *pair = translation->FirstChild(); pair; pair = pair->NextSibling())
		{
			const char *groupName = pair->ReadString();
			if (!groupName[0])
				continue;
			const int group = FindGroup(groupName);
			if (group < 0)
			{
				Msg("CDecalEmitterSystem::LoadDecalsFromScript:  Translation for game material type '%s' references "
					"unknown decal '%s'\n",
					pair->GetKeyNameText(), groupName);
				continue;
			}
			m_Translations.emplace_back(pair->GetKeyNameText(), group);
		}
	}
	else
	{
		Msg("CDecalEmitterSystem::LoadDecalsFromScript:  Script '%s' missing section '%s'\n", fileName,
			kTranslationSection);
	}
	// Must come last: the translation section is part of this tree.
	script->Destroy();
}

int CDecalEmitterSystem::FindGroup(const char *name) const
{
	for (size_t i = 0; i < m_Groups.size(); i++)
	{
		if (!V_CompareNoCase(m_Groups[i].m_Name.c_str(), name))
			return static_cast<int>(i);
	}
	return -1;
}

int CDecalEmitterSystem::PickDecalIndex(const char *groupName)
{
	if (!groupName || !groupName[0])
		return -1;
	const int group = FindGroup(groupName);
	if (group < 0 || m_Groups[group].m_Entries.empty())
		return -1;

	// One pass over the group, each entry replacing the candidate with the
	// chance of its weight in the total so far.
	float total = 0.0f;
	int candidate = -1;
	for (int position : m_Groups[group].m_Entries)
	{
		const float weight = m_Entries[position].m_flWeight;
		// Gives the first weighted entry the candidacy even if the draw returns exactly the upper
		// bound.
		if (total == 0.0f)
			candidate = position;
		total += weight;
		// While the total is 0 nothing is drawn and each entry replaces the one before, so a group
		// of zero weights yields its last entry. With weights 1 and 3, the second entry wins when
		// a draw from 0 to 4 is below 3, three times in four.
		if (total == 0.0f)
			candidate = position;
		else if (RandomFloatFromEngine(0.0f, total) < weight)
			candidate = position;
	}
	return candidate < 0 ? -1 : m_Entries[candidate].m_nIndex;
}

const char *CDecalEmitterSystem::GroupForMaterial(const char *groupName, char materialCode)
{
	// Only the concrete impact group is translated; any other name comes back unchanged.
	if (materialCode == 'C' || !groupName || V_CompareNoCase(groupName, kConcreteImpactGroup))
		return groupName;
	// PickDecalIndex answers -1 for the empty name, so this material gets no decal.
	if (materialCode == '-')
		return "";
	const char key[2] = {materialCode, '\0'};
	for (const auto &[text, group] : m_Translations)
	{
		// Case is ignored and the first match in script order wins; a key longer than one
		// character never matches.
		if (!V_CompareNoCase(text.c_str(), key))
			return m_Groups[group].m_Name.c_str();
	}
	return groupName;
}
