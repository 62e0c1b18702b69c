/*
 * Loads the prop data script as a level loads and applies its sections to breakable entities.
 * ParseSection and ParseBase call each other: the base a section names is applied first, then the
 * section's own keys go over it, and a key found in neither leaves the entity's value alone. The
 * same load fills the chunk lists that PickChunkModel draws from, so parsing bases and picking
 * chunks both depend on OnLevelLoadBeforeEntities having run. The choice of a physics mode at the
 * end uses only size and mass, not the script.
 */
#include "game_shared/physics/propdata.h"

#include <cmath>
#include <cstring>

#include "game_shared/core/gamestringpool.h"
#include "sharedbreakpieces.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

CPropData g_PropDataSystem;

// An edge length, cubed before it is compared with a volume. Replicated, so clients use the
// server's value.
ConVar sv_pushaway_clientside_size("sv_pushaway_clientside_size", "15", FCVAR_REPLICATED,
	"Minimum size of pushback objects");

namespace
{
constexpr const char *kPropDataFile = "scripts/propdata.txt";

// Bases nest at most this deep: a base that names itself, or a cycle of
// bases, ends here instead of never.
constexpr int kMaxBaseDepth = 16;

// A row's position is the bit passed to SetInteraction, so rows must stay in the order of the
// interaction enum. Rows sharing a block and key, such as the three for "onfirstimpact", exclude
// each other within one section, because the key is read as a single value.
struct InteractionRow
{
	const char *block;
	const char *key;
	const char *value;
};

// One row per interaction bit, in bit order.
constexpr InteractionRow kInteractions[PROPINTER_NUM_INTERACTIONS] = {
	{"physgun_interactions", "onworldimpact", "stick"},
	{"physgun_interactions", "onfirstimpact", "break"},
	{"physgun_interactions", "onfirstimpact", "paintsplat"},
	{"physgun_interactions", "onfirstimpact", "impale"},
	{"physgun_interactions", "onlaunch", "spin_none"},
	{"physgun_interactions", "onlaunch", "spin_zaxis"},
	{"physgun_interactions", "onbreak", "explode_fire"},
	{"physgun_interactions", "damage", "none"},
	{"fire_interactions", "flammable", "yes"},
	{"fire_interactions", "explosive_resist", "yes"},
	{"fire_interactions", "ignite", "halfhealth"},
	{"physgun_interactions", "onpickup", "create_flare"},
};

// A number key truncated towards zero; -1 when absent.
int ReadTruncated(KeyValues *section, const char *key)
{
	// The default doubles as the "absent" mark, so a key written as -1 also counts as absent; 0.5
	// becomes 0.
	return static_cast<int>(section->ReadFloat(key, -1.0f));
}

// A text key as a pooled string (none for empty), the current value when
// the key is absent.
string_t ReadPooled(KeyValues *section, const char *key, string_t current)
{
	// An absent key falls back to the current value, while a key present but empty clears it to
	// null.
	const char *text = section->ReadString(key, current ? current : "");
	return *text ? MakePooledString(text) : nullptr;
}

int MultiplayerBreakMode(const char *text)
{
	if (!V_CompareNoCase(text, "server"))
		return MULTIPLAYER_BREAK_SERVERSIDE;
	if (!V_CompareNoCase(text, "client"))
		return MULTIPLAYER_BREAK_CLIENTSIDE;
	if (!V_CompareNoCase(text, "both"))
		return MULTIPLAYER_BREAK_BOTH;
	// Unrecognised text gives the default mode, replacing whatever a base had set.
	return MULTIPLAYER_BREAK_DEFAULT;
}

bool IsOverrideClass(CBaseEntity *entity)
{
	const char *classname = entity->GetClassname();
	return classname && (!std::strcmp(classname, "prop_physics_override") || !std::strcmp(classname, "prop_dynamic_override"));
}
} // namespace

CPropData::CPropData() : CAutoGameSystem("CPropData") {}

CPropData::~CPropData()
{
	if (m_pKVPropData)
		m_pKVPropData->Destroy();
	ClearChunks();
}

void CPropData::ClearChunks()
{
	for (int i = 0; i < m_BreakableChunks.Count(); ++i)
		m_BreakableChunks[i].m_Models.Purge();
	m_BreakableChunks.Purge();
}

void CPropData::OnLevelLoadBeforeEntities()
{
	// LoadPropDataFile only appends to the chunk list, so the last level's entries must go first
	// or they would be listed twice.
	ClearChunks();
	LoadPropDataFile();
}

void CPropData::OnLevelUnloadAfterEntities()
{
	if (m_pKVPropData)
	{
		m_pKVPropData->Destroy();
		// The destructor and the next load both test this pointer before destroying, so it must
		// not be left dangling. The chunk lists stay until the next level load.
		m_pKVPropData = nullptr;
	}
}

void CPropData::LoadPropDataFile()
{
	if (m_pKVPropData)
		m_pKVPropData->Destroy();
	m_pKVPropData = new KeyValues("PropDatafile");
	if (!m_pKVPropData->ReadFromFile(g_pFullFileSystem, kPropDataFile))
	{
		m_pKVPropData->Destroy();
		m_pKVPropData = nullptr;
		return;
	}
	m_bPropDataLoaded = true;

	KeyValues *chunks = m_pKVPropData->LookupKey("BreakableModels");
	if (!chunks)
		return;
	for (KeyValues *type = chunks->FirstChild(); type; type = type->NextSibling())
	{
		ChunkType &chunk = m_BreakableChunks[m_BreakableChunks.AddToTail()];
		chunk.m_iszName = MakePooledString(type->GetKeyNameText());
		for (KeyValues *model = type->FirstChild(); model; model = model->NextSibling())
		{
			// The model is the key's name; its value is not read.
			chunk.m_Models.AddToTail(MakePooledString(model->GetKeyNameText()));
			PrepareChunkModel(model->GetKeyNameText());
		}
	}
}

PropDataParseResult CPropData::ParsePropSection(CBaseEntity *entity, KeyValues *section, KeyValues *interactionSource)
{
	return ParseSection(entity, section, interactionSource, 0);
}

PropDataParseResult CPropData::ParsePropBase(CBaseEntity *entity, const char *baseName)
{
	return ParseBase(entity, baseName, 0);
}

PropDataParseResult CPropData::ParseSection(CBaseEntity *entity, KeyValues *section, KeyValues *interactionSource,
	int depth)
{
	if (!section)
		return PARSE_FAILED_NO_DATA;
	IBreakableWithPropData *breakable = dynamic_cast<IBreakableWithPropData *>(entity);
	if (!breakable)
		return PARSE_FAILED_BAD_DATA;

	PropDataParseResult baseResult = PARSE_SUCCEEDED;
	const char *base = section->ReadString("base", "");
	if (*base)
	{
		// The base runs before any key of this section is read, which lets the section override
		// it. If the base fails, none of this section's own values are applied.
		baseResult = ParseBase(entity, base, depth + 1);
		if (baseResult == PARSE_FAILED_NO_DATA || baseResult == PARSE_FAILED_BAD_DATA)
			return baseResult;
	}

	int blocksLOS = ReadTruncated(section, "blockLOS");
	if (blocksLOS != -1)
		breakable->SetPropDataBlocksLOS(blocksLOS != 0);
	int walkable = ReadTruncated(section, "AIWalkable");
	if (walkable != -1)
		breakable->SetPropDataIsAIWalkable(walkable != 0);

	// From here on the entity's current value is the default of each read, so an absent key keeps
	// what a base or the entity itself had set.
	breakable->SetPhysicsDamageTable(ReadPooled(section, "damage_table", breakable->GetPhysicsDamageTable()));
	breakable->SetPhysicsMode(section->ReadInt("physicsmode", breakable->GetPhysicsMode()));
	if (section->LookupKey("multiplayer_break"))
		breakable->SetMultiplayerBreakMode(MultiplayerBreakMode(section->ReadString("multiplayer_break", "")));

	breakable->SetDmgModBullet(section->ReadFloat("dmg.bullets", breakable->GetDmgModBullet()));
	breakable->SetDmgModClub(section->ReadFloat("dmg.club", breakable->GetDmgModClub()));
	breakable->SetDmgModExplosive(section->ReadFloat("dmg.explosive", breakable->GetDmgModExplosive()));

	// The override classes keep the map's health and explosion.
	if (!IsOverrideClass(entity))
	{
		SetPropDataHealth(entity, section->ReadInt("health", PropDataHealth(entity)));
		breakable->SetExplodeDamage(section->ReadFloat("explosive_damage", breakable->GetExplodeDamage()));
		breakable->SetExplodeRadius(section->ReadFloat("explosive_radius", breakable->GetExplodeRadius()));
	}

	breakable->SetBreakableModel(ReadPooled(section, "breakable_model", breakable->GetBreakableModel()));
	breakable->SetBreakableSkin(section->ReadInt("breakable_skin", breakable->GetBreakableSkin()));
	breakable->SetBreakableCount(section->ReadInt("breakable_count", breakable->GetBreakableCount()));

	// The largest chunk size: the volume with the thinnest side taken as 1.
	Vector size = entity->CollisionProp()->BoxMaxs() - entity->CollisionProp()->BoxMins();
	// For a 64 x 32 x 8 box the 8 becomes 1, and 64 * 32 / 1024 gives size 2. A box whose two
	// larger sides multiply to less than 1024 gives 0.
	int smallest = 0;
	for (int axis = 1; axis < 3; ++axis)
	{
		if (size[axis] <= size[smallest])
			smallest = axis;
	}
	size[smallest] = 1.0f;
	breakable->SetMaxBreakableSize(static_cast<int>(std::floor(size.x * size.y * size.z / 1024.0f)));

	// Bits are only ever set here, so interactions from a base add to the section's own and cannot
	// be switched off by it.
	for (int bit = 0; bit < PROPINTER_NUM_INTERACTIONS; ++bit)
	{
		const InteractionRow &row = kInteractions[bit];
		KeyValues *block = interactionSource ? interactionSource->LookupKey(row.block) : nullptr;
		if (block && !V_CompareNoCase(block->ReadString(row.key, ""), row.value))
			breakable->SetInteraction(bit);
	}

	// Permission from a base carries upwards: "allowstatic" 0 in the outer section does not
	// withdraw it.
	if (baseResult == PARSE_SUCCEEDED_ALLOWED_STATIC || section->ReadInt("allowstatic", 0) != 0)
		return PARSE_SUCCEEDED_ALLOWED_STATIC;
	return PARSE_SUCCEEDED;
}

PropDataParseResult CPropData::ParseBase(CBaseEntity *entity, const char *baseName, int depth)
{
	if (!m_bPropDataLoaded)
		return PARSE_FAILED_NO_DATA;
	IBreakableWithPropData *breakable = dynamic_cast<IBreakableWithPropData *>(entity);
	if (!breakable)
		return PARSE_FAILED_BAD_DATA;
	// The loaded flag stays set after a level unload, so the tree needs its own test.
	if (!m_pKVPropData)
		return PARSE_FAILED_BAD_DATA;

	// Tested before the lookup so that a cycle ends. The failure then passes back through every
	// enclosing ParseSection, none of which applies its own keys.
	if (depth > kMaxBaseDepth)
	{
		Warning("%s '%s' has prop data bases nested deeper than %d at '%s'; a base may name itself.\n",
			entity->GetClassname(), PropDataModelName(entity), kMaxBaseDepth, baseName);
		return PARSE_FAILED_BAD_DATA;
	}

	KeyValues *section = m_pKVPropData->LookupKey(baseName);
	if (!section)
	{
		Warning("%s '%s' has a base specified as '%s', but there is no matching entry in propdata.txt.\n",
			entity->GetClassname(), PropDataModelName(entity), baseName);
		return PARSE_FAILED_BAD_DATA;
	}
	// The first base reached (the one the entity's own section names) is kept.
	if (!breakable->GetBasePropData())
		breakable->SetBasePropData(MakePooledString(baseName));
	// A base supplies its own interaction blocks, so the section is passed twice.
	return ParseSection(entity, section, section, depth);
}

const char *CPropData::PickChunkModel(const char *typeName, int largestSize)
{
	if (!m_bPropDataLoaded || !typeName)
		return nullptr;
	const size_t length = std::strlen(typeName);
	for (int i = 0; i < m_BreakableChunks.Count(); ++i)
	{
		const ChunkType &chunk = m_BreakableChunks[i];
		// Only the length of typeName is compared, so a longer name beginning with it also
		// matches; the first match in file order is used.
		if (std::strncmp(chunk.m_iszName, typeName, length) != 0)
			continue;
		// A type without models has nothing to pick.
		int last = chunk.m_Models.Count() - 1;
		if (last < 0)
			return nullptr;
		// The size caps the index: with five models, last is 4, and a largestSize of 2 leaves
		// models 0 to 2. -1 means no cap; other negative sizes end up at model 0.
		if (largestSize != -1 && largestSize < last)
			last = largestSize;
		if (last < 0)
			last = 0;
		// RandomInt includes both ends, hence an index rather than a count.
		const int pick = random_stream ? random_stream->RandomInt(0, last) : RandomInt(0, last);
		return chunk.m_Models[pick] ? chunk.m_Models[pick] : "";
	}
	return nullptr;
}

int AutoMultiplayerPhysicsMode(float x, float y, float z, float mass)
{
	const float edge = sv_pushaway_clientside_size.GetFloat();
	// With the default edge of 15 the limit is 3375: a 10 x 10 x 10 box (1000) gives 3 whatever
	// its mass, while a 20 x 20 x 20 box (8000) gives 2 at mass 5 and 1 at mass 8. A volume equal
	// to the limit goes on to the mass test.
	if (edge * edge * edge > x * y * z)
		return 3;
	return mass < 8.0f ? 2 : 1;
}
