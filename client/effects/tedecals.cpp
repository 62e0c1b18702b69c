/*
 * Places decals on the world, static props and entities, including the logos of players. Received
 * events, predicted operations of C_TempEntsSystem and replayed tool records all end in the same
 * Play functions, which look up the target and hand the decal to the engine's effects, the static
 * prop manager or the entity itself. World, projected and world-entity decals also write a tool
 * record holding the decal's name, and the replay functions registered at the end turn that name
 * back into an index. A player logo first needs its texture file in place, copied from the
 * downloads when it is absent.
 */
#include "client/effects/tedecals.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/receivetable.h"
#include "client/effects/effectprecache.h"
#include "client/effects/tempentreplay.h"
#include "client/effects/tempentssystem.h"
#include "client/effects/tereplay.h"
#include "client/effects/tetable.h"
#include "engine/iefx.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "engine/ifilesystem.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/istaticpropmgr.h"
#include "engine/itexture.h"
#include "game/clientclass.h"
#include "game_shared/util/tracefilter.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// At its default of 0 this holds back BSP, footprint and world decals and received player logos.
// PlayDecal and PlayProjectedDecal do not read it, and a world decal still writes its tool record.
ConVar r_decals("r_decals", "0", 0);

namespace
{
// Sizes the logo material list and bounds the player number in PlayPlayerDecal, so the two stay in
// step.
constexpr int kMaxLogoPlayers = 64;
constexpr float kDegreesToRadians = 0.017453292f;
// All mask bits are set, so the trace rules out nothing by its contents.
constexpr uint32 kEverything = 0xFFFFFFFFu;

// Accepts every entity: a projected decal lands on whatever it meets first.
class CTraceFilterHitAll : public CTraceFilter
{
public:
	bool AcceptsEntity(IHandleEntity *, int) override { return true; }
};

// The tables hold the properties in the server's order (the base table,
// "DT_BaseTempEntity", has none).
using DecalTable = TempEntityReceiveTable<8>;

DecalTable s_BSPTable, s_DecalTable, s_FootprintTable, s_PlayerTable, s_ProjectedTable, s_WorldTable;

// The constructor fills the tables during static initialisation, so s_DecalTables must stay
// defined below them.
struct DecalTables
{
	DecalTables()
	{
		s_BSPTable.Fields({TE_PROPS_BSPDECAL(TE_RECEIVE_PROP, C_TEBSPDecal)});
		s_BSPTable.Finish("DT_TEBSPDecal");

		s_DecalTable.Fields({TE_PROPS_DECAL(TE_RECEIVE_PROP, C_TEDecal)});
		s_DecalTable.Finish("DT_TEDecal");

		s_FootprintTable.Fields({TE_PROPS_FOOTPRINTDECAL(TE_RECEIVE_PROP, C_TEFootprintDecal)});
		s_FootprintTable.Finish("DT_TEFootprintDecal");

		s_PlayerTable.Fields({TE_PROPS_PLAYERDECAL(TE_RECEIVE_PROP, C_TEPlayerDecal)});
		s_PlayerTable.Finish("DT_TEPlayerDecal");

		s_ProjectedTable.Fields({TE_PROPS_PROJECTEDDECAL(TE_RECEIVE_PROP, C_TEProjectedDecal)});
		s_ProjectedTable.Finish("DT_TEProjectedDecal");

		s_WorldTable.Fields({TE_PROPS_WORLDDECAL(TE_RECEIVE_PROP, C_TEWorldDecal)});
		s_WorldTable.Finish("DT_TEWorldDecal");
	}
} s_DecalTables;

// The 64 logo materials are held from each level's start to its end.
struct PlayerLogoMaterials
{
	// The longest name, "decals/playerlogo64", takes 19 characters and a terminator, which fits in
	// 24.
	char m_Names[kMaxLogoPlayers][24];
	// The entries point into m_Names of this same object, so a copy would still refer to the
	// original's names. The extra slot holds the null that ends the list.
	const char *m_List[kMaxLogoPlayers + 1];
	PlayerLogoMaterials()
	{
		for (int i = 0; i < kMaxLogoPlayers; ++i)
		{
			// Player numbers start at 1 and the format pads to two digits: i = 0 gives
			// playerlogo01 and i = 63 gives playerlogo64. PlayPlayerDecal builds the same name to
			// find the material.
			std::snprintf(m_Names[i], sizeof(m_Names[i]), "decals/playerlogo%2.2d", i + 1);
			m_List[i] = m_Names[i];
		}
		m_List[kMaxLogoPlayers] = nullptr;
	}
} s_PlayerLogoMaterials;
// Takes the list's address, so it has to be defined after the object that fills the list.
CClientEffectMaterials PrecachePlayerDecals(s_PlayerLogoMaterials.m_List);

C_BaseEntity *EntityAt(int index)
{
	return cl_entitylist ? cl_entitylist->GetEntityAtIndex(index) : nullptr;
}

// Gives an empty string, not null, when there is no engine or no such name, so the result can go
// straight into a record.
const char *DecalName(int decalIndex)
{
	const char *name = engine ? engine->DecalNameByIndex(decalIndex) : "";
	return name ? name : "";
}

// The way back from DecalName, used by the replays. A null or empty name, or no engine, gives -1.
int DecalIndex(const char *name)
{
	return engine && name && *name ? engine->DecalIndexByName(name) : -1;
}

// A decal through the engine's effects on an entity's model at its place.
void ShootDecal(int decalIndex, C_BaseEntity *entity, const Vector &position, const Vector &surfaceAxis, int flags)
{
	// The entity is dereferenced without a test, so callers must have checked it for null.
	if (effects)
		effects->ShootBrushDecal(decalIndex, entity->EntityIndex(), entity->GetModelPointer(),
			entity->GetAbsoluteOrigin(), entity->GetAbsoluteAngles(), position, surfaceAxis, flags);
}

// A decal on a static prop: the network's hit box is one more than the
// prop's number, and a number below 0 names none.
void StaticPropDecal(const Vector &start, const Vector &end, int hitbox, int decalIndex, CTraceResult &trace)
{
	// Hit box 1 is prop 0 and hit box 5 is prop 4. Hit box 0 would give prop -1, so it is turned
	// away together with the negatives.
	if (hitbox <= 0 || !staticpropmgr)
		return;
	staticpropmgr->AddDecalToStaticProp(start, end, hitbox - 1, decalIndex, false, trace);
}

void PlayBSPDecal(const Vector &position, int entityIndex, int decalIndex)
{
	// The entity is looked up before r_decals is read, so a missing one is reported even while
	// decals are off.
	C_BaseEntity *entity = EntityAt(entityIndex);
	if (!entity)
	{
		DevMsg(1, "Decal: entity = %i", entityIndex);
		return;
	}
	if (r_decals.GetInt() == 0)
		return;
	ShootDecal(decalIndex, entity, position, Vector(0.0f, 0.0f, 0.0f), 1);
}

void PlayDecal(const Vector &position, const Vector &start, int entityIndex, int hitbox, int decalIndex)
{
	// Entity 0 is the world. The record has no entity field, and ReplayDecal passes 0, so decals
	// on other entities are not recorded.
	if (entityIndex == 0)
	{
		if (KeyValues *record = BeginTempEntityRecord(17, "TE_Decal"))
		{
			WriteTempEntityVector(record, "origin", position);
			WriteTempEntityVector(record, "start", start);
			record->WriteInt("hitbox", hitbox);
			record->WriteString("decalname", DecalName(decalIndex));
			PostTempEntityRecord(record);
		}
	}
	// No trace is run here, but the calls below need a result to work with. It is zeroed and its
	// fraction set to 1, the value of a trace that met nothing.
	CTraceResult trace;
	std::memset(static_cast<void *>(&trace), 0, sizeof(trace));
	trace.m_flFraction = 1.0f;
	// On the world, a nonzero hit box means a static prop. The return also covers a negative one,
	// which StaticPropDecal ignores, so such a decal does not fall through to the world.
	if (entityIndex == 0 && hitbox != 0)
	{
		StaticPropDecal(start, position, hitbox, decalIndex, trace);
		return;
	}
	if (C_BaseEntity *entity = EntityAt(entityIndex))
		entity->AddDecalAlongRay(start, position, position, hitbox, decalIndex, false, trace, -1);
}

void PlayFootprintDecal(const Vector &position, const Vector &direction, int entityIndex, int decalIndex)
{
	if (r_decals.GetInt() == 0)
		return;
	// The direction goes over as the surface axis, where BSP and world decals pass a zero vector.
	if (C_BaseEntity *entity = EntityAt(entityIndex))
		ShootDecal(decalIndex, entity, position, direction, 0);
}

// The logo file of a name: present in materials/temp, or copied there once
// from the downloads.
bool EnsurePlayerLogoFile(const char *logo)
{
	char texture[64], download[64];
	// The logo name becomes part of a file path, so the caller must have passed it through
	// IsPlayerLogoName first. With eight digits both paths fit well inside 64 characters.
	std::snprintf(texture, sizeof(texture), "materials/temp/%s.vtf", logo);
	if (g_pFullFileSystem && g_pFullFileSystem->FileExists(texture))
		return true;
	std::snprintf(download, sizeof(download), "downloads/%s.dat", logo);
	if (!g_pFullFileSystem || !g_pFullFileSystem->FileExists(download))
		return false;
	// The result is that of the copy, so a failed copy means no logo is drawn.
	return engine && engine->CopyLocalFile(download, texture);
}

void PlayPlayerDecal(const Vector &position, int player, int entityIndex)
{
	C_BaseEntity *entity = EntityAt(entityIndex);
	// Player numbers run from 1 to 64 inclusive, matching the materials named above.
	if (!entity || !engine || !g_pActiveMaterialSystem || player < 1 || player > kMaxLogoPlayers)
		return;
	EnginePlayerInfo info;
	// A zero in the first custom file slot means the player has no logo.
	if (!engine->GetPlayerInfo(player, &info) || info.m_CustomFiles[0] == 0)
		return;
	char materialName[32];
	std::snprintf(materialName, sizeof(materialName), "decals/playerlogo%2.2d", player);
	IMaterial *material = g_pActiveMaterialSystem->FindMaterial(materialName, "Decal textures", true, nullptr);
	// A failed lookup can come back as the error material instead of null, so both are tested; the
	// texture below is treated the same way.
	if (!material || material->IsErrorMaterial())
		return;
	char logo[16];
	PlayerLogoName(info.m_CustomFiles[0], logo, sizeof(logo));
	// The order matters: the name is checked before it is used in a path, and the file has to be
	// in place before FindTexture asks for it.
	if (!IsPlayerLogoName(logo) || !EnsurePlayerLogoFile(logo))
		return;
	char textureName[32];
	// This name is relative to the materials folder and has no extension, so temp/ here is the
	// materials/temp/ that EnsurePlayerLogoFile checks.
	std::snprintf(textureName, sizeof(textureName), "temp/%s", logo);
	ITexture *texture = g_pActiveMaterialSystem->FindTexture(textureName, "Decal textures", true);
	if (!texture || texture->IsError())
		return;
	static const unsigned char kWhite[4] = {255, 255, 255, 255};
	if (effects)
		effects->ShootPlayerDecal(material, player, entity->EntityIndex(), entity->GetModelPointer(),
			entity->GetAbsoluteOrigin(), entity->GetAbsoluteAngles(), position, kWhite);
}

void PlayProjectedDecal(const Vector &position, const QAngle &angles, float distance, int decalIndex)
{
	// The record is written before the trace, so it exists even when the ray meets nothing.
	if (KeyValues *record = BeginTempEntityRecord(18, "TE_ProjectDecal"))
	{
		WriteTempEntityVector(record, "origin", position);
		WriteTempEntityVector(record, "angles", Vector(angles.x, angles.y, angles.z));
		record->WriteFloat("distance", distance);
		record->WriteString("decalname", DecalName(decalIndex));
		PostTempEntityRecord(record);
	}
	const float pitch = angles.x * kDegreesToRadians;
	const float yaw = angles.y * kDegreesToRadians;
	// The forward direction of the angles, with positive pitch pointing down: pitch 90 gives (0,
	// 0, -1), and pitch 0 with yaw 90 gives (0, 1, 0). Roll has no effect on it.
	const Vector direction(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
	const Vector end = position + direction * distance;
	if (!enginetrace)
		return;
	CTraceRay ray;
	ray.InitLine(position, end);
	CTraceFilterHitAll filter;
	CTraceResult trace;
	enginetrace->TraceRay(ray, kEverything, &filter, &trace);
	// A fraction of exactly 1 means the ray reached its end without a hit, so there is no surface
	// to mark.
	if (trace.m_flFraction == 1.0f)
		return;
	// A nonzero hit box is taken as a static prop's number plus one, as in PlayDecal; the entity
	// below is given hit box 0.
	if (trace.m_nHitbox != 0)
	{
		StaticPropDecal(position, end, trace.m_nHitbox, decalIndex, trace);
		return;
	}
	if (C_BaseEntity *entity = reinterpret_cast<C_BaseEntity *>(trace.m_pEnt))
		entity->AddDecalAlongRay(position, end, end, 0, decalIndex, false, trace, -1);
}

void PlayWorldDecal(const Vector &position, int decalIndex)
{
	// The setting covers just the drawing; the record below is written either way.
	if (r_decals.GetInt() != 0)
	{
		if (C_BaseEntity *world = EntityAt(0))
			ShootDecal(decalIndex, world, position, Vector(0.0f, 0.0f, 0.0f), 0);
	}
	if (KeyValues *record = BeginTempEntityRecord(1, "TE_WorldDecal"))
	{
		WriteTempEntityVector(record, "origin", position);
		record->WriteString("decalname", DecalName(decalIndex));
		PostTempEntityRecord(record);
	}
}

} // namespace

C_TEBSPDecal g_TEBSPDecal;
C_TEDecal g_TEDecal;
C_TEFootprintDecal g_TEFootprintDecal;
C_TEPlayerDecal g_TEPlayerDecal;
C_TEProjectedDecal g_TEProjectedDecal;
C_TEWorldDecal g_TEWorldDecal;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBSPDecal, "CTEBSPDecal", g_TEBSPDecal, &s_BSPTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEDecal, "CTEDecal", g_TEDecal, &s_DecalTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEFootprintDecal, "CTEFootprintDecal", g_TEFootprintDecal, &s_FootprintTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEPlayerDecal, "CTEPlayerDecal", g_TEPlayerDecal, &s_PlayerTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEProjectedDecal, "CTEProjectedDecal", g_TEProjectedDecal, &s_ProjectedTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEWorldDecal, "CTEWorldDecal", g_TEWorldDecal, &s_WorldTable.m_Table)

void PlayerLogoName(uint32 checksum, char *name, int size)
{
	// Four bytes make eight hex digits, so the buffer needs nine characters with the terminator.
	// The bytes are taken in memory order: on a little-endian machine 0x12345678 reads 78563412.
	V_BytesToHex(&checksum, static_cast<int>(sizeof(checksum)), name, size);
}

// Accepts exactly eight hex digits in either case. Null, an empty string, "12ab" and anything with
// a slash or a dot are refused.
bool IsPlayerLogoName(const char *name)
{
	if (!name)
		return false;
	int length = 0;
	for (; name[length]; ++length)
	{
		const char c = name[length];
		// The length test comes first and stops at a ninth character, so a long string is not read
		// to its end.
		if (length >= 8 || !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
			return false;
	}
	return length == 8;
}

void C_TEBSPDecal::PostDataUpdate(int /*updateType*/)
{
	PlayBSPDecal(m_vecOrigin, m_nEntity, m_nIndex);
}

void C_TEDecal::PostDataUpdate(int /*updateType*/)
{
	PlayDecal(m_vecOrigin, m_vecStart, m_nEntity, m_nHitbox, m_nIndex);
}

void C_TEFootprintDecal::PostDataUpdate(int /*updateType*/)
{
	PlayFootprintDecal(m_vecOrigin, m_vecDirection, m_nEntity, m_nIndex);
}

void C_TEPlayerDecal::PostDataUpdate(int /*updateType*/)
{
	// The setting is read here and not in PlayPlayerDecal, so it governs received logos and not
	// the predicted operation.
	if (r_decals.GetInt() == 0)
		return;
	PlayPlayerDecal(m_vecOrigin, m_nPlayer, m_nEntity);
}

void C_TEProjectedDecal::PostDataUpdate(int /*updateType*/)
{
	PlayProjectedDecal(m_vecOrigin, m_angRotation, m_flDistance, m_nIndex);
}

void C_TEWorldDecal::PostDataUpdate(int /*updateType*/)
{
	PlayWorldDecal(m_vecOrigin, m_nIndex);
}

void ReplayWorldDecal(KeyValues *record, IRecipientFilter & /*filter*/)
{
	// A record without a decal name reads as an empty string, which DecalIndex turns into -1.
	PlayWorldDecal(ReadTempEntityVector(record, "origin"), DecalIndex(record->ReadString("decalname", "")));
}

void ReplayDecal(KeyValues *record, IRecipientFilter & /*filter*/)
{
	// The entity is 0 because just world decals are recorded; the hit box brings back those on
	// static props.
	PlayDecal(ReadTempEntityVector(record, "origin"), ReadTempEntityVector(record, "start"), 0, record->ReadInt("hitbox", 0),
		DecalIndex(record->ReadString("decalname", "")));
}

void ReplayProjectedDecal(KeyValues *record, IRecipientFilter & /*filter*/)
{
	PlayProjectedDecal(ReadTempEntityVector(record, "origin"), ReadTempEntityAngles(record, "angles"),
		record->ReadFloat("distance", 0.0f), DecalIndex(record->ReadString("decalname", "")));
}

void C_TempEntsSystem::BSPDecal(IRecipientFilter &filter, float delay, const Vector *position, int entityIndex,
	int decalIndex)
{
	// The operations take pointers and the Play functions references, so a null position ends the
	// call here.
	if (SuppressTempEntity(filter) || !position)
		return;
	PlayBSPDecal(*position, entityIndex, decalIndex);
}

void C_TempEntsSystem::ProjectDecal(IRecipientFilter &filter, float delay, const Vector *position,
	const QAngle *angles, float distance, int decalIndex)
{
	if (SuppressTempEntity(filter) || !position || !angles)
		return;
	PlayProjectedDecal(*position, *angles, distance, decalIndex);
}

void C_TempEntsSystem::Decal(IRecipientFilter &filter, float delay, const Vector *position, const Vector *start,
	int entityIndex, int hitbox, int decalIndex)
{
	if (SuppressTempEntity(filter) || !position || !start)
		return;
	PlayDecal(*position, *start, entityIndex, hitbox, decalIndex);
}

void C_TempEntsSystem::FootprintDecal(IRecipientFilter &filter, float delay, const Vector *origin,
	const Vector *right, int entityIndex, int decalIndex, unsigned char materialType)
{
	if (SuppressTempEntity(filter) || !origin || !right)
		return;
	// The right vector takes the place of the direction a received footprint carries.
	PlayFootprintDecal(*origin, *right, entityIndex, decalIndex);
}

void C_TempEntsSystem::PlayerDecal(IRecipientFilter &filter, float delay, const Vector *position, int player,
	int entityIndex)
{
	if (SuppressTempEntity(filter) || !position)
		return;
	PlayPlayerDecal(*position, player, entityIndex);
}

void C_TempEntsSystem::WorldDecal(IRecipientFilter &filter, float delay, const Vector *position, int decalIndex)
{
	if (SuppressTempEntity(filter) || !position)
		return;
	PlayWorldDecal(*position, decalIndex);
}

namespace
{
// The replays of this file's tool records, by kind.
CTempEntityReplayRegistration s_WorldDecalRegistration(1, ReplayWorldDecal);
// The kind numbers must match those given to BeginTempEntityRecord: 1 for world decals, 17 for
// decals and 18 for projected ones. A mismatch would send a record to the wrong replay or to none.
CTempEntityReplayRegistration s_DecalRegistration(17, ReplayDecal);
CTempEntityReplayRegistration s_ProjectedDecalRegistration(18, ReplayProjectedDecal);
} // namespace
