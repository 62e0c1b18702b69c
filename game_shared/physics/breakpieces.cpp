/*
 * Reads the pieces a model breaks into from its collision text and spawns them in the world, for
 * both libraries. PropBreakableCreateAll is the main path: it settles the limits, fetches the
 * break list, places each entry relative to the broken entity and hands it to CreatePiece, which
 * leads to a client prop or a server entity. Parsed lists are shared through a cache that must be
 * cleared before the collision texts it is keyed on go away. The callers get copies, so a spawn
 * may change its entries freely. Per-frame and gib counters are globals that persist between
 * breaks, and the gib count moves only through AddActiveGib and RemoveActiveGib.
 */
#include "game_shared/physics/breakpieces.h"

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/physics/propdata.h"
#include "game_shared/textparsing.h"
#include "sharedbreakpieces.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Combined with the caller's limit in PropBreakableCreateAll, where the smaller of the two wins
// and -1 on either side means that side sets none.
ConVar props_break_max_pieces("props_break_max_pieces", "3", 0,
	"Maximum prop breakable piece count (-1 = model default)");
ConVar props_break_max_pieces_perframe("props_break_max_pieces_perframe", "-1", FCVAR_REPLICATED,
	"Maximum prop breakable piece count per frame (-1 = model default)");
#ifndef CLIENT_DLL
ConVar breakable_multiplayer("breakable_multiplayer", "1");
ConVar prop_active_gib_limit("prop_active_gib_limit", "999999");
ConVar prop_active_gib_max_fade_time("prop_active_gib_max_fade_time", "999999");
#endif

namespace
{
// Pieces counted in the frame stored beside it. The pair is brought up to date only while the
// per-frame limit is on; with the limit at -1 the counter keeps growing but is not read.
int g_nFramePieces = 0;
int g_nFramePiecesFrame = 0;

#ifndef CLIENT_DLL
// Spawning a piece here reads this count but does not raise it; that is left to the callers of
// AddActiveGib.
int g_nActiveGibCount = 0;
// The maximum number of physics objects a piece is checked for.
const int MAX_PIECE_PHYSICS_OBJECTS = 32;
// Entities kept free beyond the pieces of a break.
const int EDICT_SPARE_SLOTS = 64;
// The highest entity count a break may reach, spare slots included. With 3 pieces, 1980 entities
// still pass (1980 + 3 + 64 = 2047) and 1981 do not.
const int MAX_EDICT_COUNT = 2047;
#endif

// Parsed break lists by (collision text, default burst, default group).
typedef std::tuple<const char *, float, int> BreakListKey;
// The key holds the address of the text, not its characters, so an entry left behind after its
// text is freed could answer for another text at the same address. The two defaults belong to the
// key because parsing writes them into the entries.
std::map<BreakListKey, std::vector<BreakModelEntry>> g_BreakListCache;

// Reads the keys of one "break" block into its entry.
class CBreakParser final : public IVPhysicsKeyHandler
{
public:
	CBreakParser(float defaultBurst, int defaultGroup) : m_flDefaultBurst(defaultBurst), m_nDefaultGroup(defaultGroup)
	{
	}

	// Starts the entry afresh for each block. Clearing the debris flag here keeps a "debris" key
	// of one block from influencing the "fadetime" key of the next.
	void SetDefaults(void *data) override
	{
		BreakModelEntry *entry = static_cast<BreakModelEntry *>(data);
		*entry = BreakModelEntry();
		entry->burst = m_flDefaultBurst;
		entry->collisionGroup = m_nDefaultGroup;
		m_bHadDebris = false;
	}

	void ParseKeyValue(void *data, const char *key, const char *value) override
	{
		BreakModelEntry *entry = static_cast<BreakModelEntry *>(data);
		// V_CompareNoCase returns 0 for equal strings, hence the negation in this chain.
		if (!V_CompareNoCase(key, "model"))
			FixBreakModelName(entry->modelName, sizeof(entry->modelName), value);
		else if (!V_CompareNoCase(key, "ragdoll"))
		{
			FixBreakModelName(entry->modelName, sizeof(entry->modelName), value);
			entry->isRagdoll = true;
		}
		else if (!V_CompareNoCase(key, "motiondisabled"))
			entry->motionDisabled = true;
		else if (!V_CompareNoCase(key, "offset"))
			UTIL_ParseVector(entry->offset, value);
		else if (!V_CompareNoCase(key, "health"))
			entry->health = static_cast<float>(atof(value));
		else if (!V_CompareNoCase(key, "fadetime"))
		{
			// Giving a fade time makes the piece debris, even with the value 0, unless a "debris"
			// key has already chosen the group. As "debris" itself overwrites the group, the two
			// keys give the same result in either order: "debris" "0" with "fadetime" "10" ends as
			// interactive (4). A block without "fadetime" keeps the 20 second default and the
			// caller's default group.
			entry->fadeTime = static_cast<float>(atof(value));
			if (!m_bHadDebris)
				entry->collisionGroup = COLLISION_GROUP_DEBRIS;
		}
		else if (!V_CompareNoCase(key, "fademindist"))
			entry->fadeMinDist = static_cast<float>(atof(value));
		else if (!V_CompareNoCase(key, "fademaxdist"))
			entry->fadeMaxDist = static_cast<float>(atof(value));
		else if (!V_CompareNoCase(key, "debris"))
		{
			entry->collisionGroup = atoi(value) > 0 ? COLLISION_GROUP_DEBRIS : COLLISION_GROUP_INTERACTIVE;
			m_bHadDebris = true;
		}
		else if (!V_CompareNoCase(key, "burst"))
			entry->burst = static_cast<float>(atof(value));
		else if (!V_CompareNoCase(key, "placementbone"))
		{
			// Bones and attachments share one name field, so the later of the two placement keys
			// in a block wins and the flag tells which kind it is.
			V_CopyString(entry->placementName, value, sizeof(entry->placementName));
			entry->placementIsBone = true;
		}
		else if (!V_CompareNoCase(key, "placementattachment"))
		{
			V_CopyString(entry->placementName, value, sizeof(entry->placementName));
			entry->placementIsBone = false;
		}
		else if (!V_CompareNoCase(key, "multiplayer_break"))
		{
			// Any other value leaves the mode at default, which SkipsMultiplayerPiece treats as a
			// piece without the key.
			if (!V_CompareNoCase(value, "server"))
				entry->mpBreakMode = MULTIPLAYER_BREAK_SERVERSIDE;
			else if (!V_CompareNoCase(value, "client"))
				entry->mpBreakMode = MULTIPLAYER_BREAK_CLIENTSIDE;
		}
	}

private:
	float m_flDefaultBurst;
	int m_nDefaultGroup;
	bool m_bHadDebris = false;
};

// Appends one entry per "break" block to the list. Without a collision interface, a text or a
// parser the list stays as it was.
void ParseBreakBlocks(std::vector<BreakModelEntry> &list, const char *keyText, float defaultBurst, int defaultGroup)
{
	IPhysicsCollision *collision = SharedCollisionModels();
	if (!collision || !keyText)
		return;
	IVPhysicsKeyParser *parser = collision->VPhysicsKeyParserCreate(keyText);
	if (!parser)
		return;
	CBreakParser handler(defaultBurst, defaultGroup);
	while (!parser->Finished())
	{
		if (!V_CompareNoCase(parser->GetCurrentBlockName(), "break"))
		{
			// The entry is added before parsing so that the handler writes straight into it. The
			// pointer stays good because the vector does not grow until the next block.
			list.emplace_back();
			parser->ParseCustom(&list.back(), &handler);
		}
		else
			parser->SkipBlock();
	}
	collision->VPhysicsKeyParserDestroy(parser);
}

const PhysCollideSet *ModelCollision(int modelIndex)
{
	return SharedModelInfo() ? SharedModelInfo()->GetCollisionModelSet(modelIndex) : nullptr;
}

#ifndef CLIENT_DLL
// Index 0 counts as unknown as well as negative ones, the same test PropBreakableCreateAll makes
// before it spawns an entry.
bool ModelKnown(const char *name)
{
	return SharedModelInfo() && SharedModelInfo()->GetModelIndex(name) > 0;
}
#endif

int FrameCount()
{
	return gpGlobals ? gpGlobals->m_nFrameCount : 0;
}

// The local position of a model's "placementOrigin" attachment; false
// without one.
bool PlacementOrigin(int modelIndex, Vector &out)
{
	auto *modelInfo = SharedModelInfo();
	if (!modelInfo)
		return false;
	const StudioHeader *header = modelInfo->GetStudiomodel(modelInfo->GetModel(modelIndex));
	if (!header)
		return false;
	StudioModelHeader model(header, mdlcache);
	const int attachment = FindAttachmentByName(&model, "placementOrigin");
	if (attachment < 0)
		return false;
	Matrix3x4 local;
	AttachmentLocalTransform(&model, attachment, local);
	// Column 3 of the matrix is its translation.
	Matrix3x4ColumnToVector(local, 3, out);
	return true;
}

// Gives 0 when the model has no studio header, which makes the caller fall back to skin 0 for any
// positive owner skin.
int SkinFamilies(const char *modelName)
{
	auto *modelInfo = SharedModelInfo();
	if (!modelInfo)
		return 0;
	const StudioHeader *header = modelInfo->GetStudiomodel(modelInfo->GetModel(modelInfo->GetModelIndex(modelName)));
	return header ? header->m_nSkinFamilyCount : 0;
}

// The velocity of a point carried by the object.
Vector VelocityAtPoint(IPhysicsObject *object, const Vector &point)
{
	Vector velocity, angular;
	object->GetVelocity(&velocity, &angular);
	Vector centre;
	object->GetPosition(&centre, nullptr);
	Vector worldAngular;
	object->LocalToWorldVector(&worldAngular, angular * (3.14159265f / 180.0f));
	Vector arm = point - centre;
	Vector spin;
	VectorCrossProduct(worldAngular, arm, spin);
	return velocity + spin;
}

// Ties go to the later axis, so a cube gives 2. AlignPieceAxesToSource relies on the same tie rule
// for both boxes, which leaves a cube piece in a cube source unturned.
int LargestAxis(const Vector &v)
{
	int best = 0;
	for (int i = 1; i < 3; ++i)
		if (v[i] >= v[best])
			best = i;
	return best;
}
} // namespace

// ---------------------------------------------------------------------------
// Break lists

void FixBreakModelName(char *out, int outSize, const char *value)
{
	char copy[1024];
	V_CopyString(copy, value ? value : "", sizeof(copy));
	std::string name;
	if (V_CompareNoCaseN(copy, "models/", 7))
		name = std::string("models/") + copy;
	else
		name = copy;
	if (name.size() <= 3 || V_CompareNoCase(name.c_str() + name.size() - 4, ".mdl"))
		name += ".mdl";
	const int limit = outSize < 512 ? outSize : 512;
	V_CopyString(out, name.c_str(), limit);
}

// Parses on each call and bypasses the cache, so the text need not outlive the call.
void BuildBreakModelListFromText(CUtlVector<BreakModelEntry> &list, const char *keyText, float defaultBurstScale,
	int defaultCollisionGroup)
{
	std::vector<BreakModelEntry> parsed;
	ParseBreakBlocks(parsed, keyText, defaultBurstScale, defaultCollisionGroup);
	list.RemoveAll();
	for (const BreakModelEntry &entry : parsed)
		list.AddToTail(entry);
}

// The list is emptied first, so a model without collision text gives an empty list and not the
// caller's old entries. A text without "break" blocks is cached as an empty list too, which saves
// reading it again.
void BuildBreakModelList(CUtlVector<BreakModelEntry> &list, int modelIndex, float defaultBurstScale,
	int defaultCollisionGroup)
{
	list.RemoveAll();
	const PhysCollideSet *collide = ModelCollision(modelIndex);
	if (!collide || !collide->keyText)
		return;
	const BreakListKey key(collide->keyText, defaultBurstScale, defaultCollisionGroup);
	auto found = g_BreakListCache.find(key);
	if (found == g_BreakListCache.end())
	{
		std::vector<BreakModelEntry> parsed;
		ParseBreakBlocks(parsed, collide->keyText, defaultBurstScale, defaultCollisionGroup);
		found = g_BreakListCache.emplace(key, std::move(parsed)).first;
	}
	// Copies the entries out, because CreateBreakPiece may shorten an entry's fade time and that
	// must not reach later breaks.
	for (const BreakModelEntry &entry : found->second)
		list.AddToTail(entry);
}

// The defaults do not affect the count, but they are part of the cache key, so this can parse and
// keep a second list for a text already cached with other defaults.
int CountBreakModels(int modelIndex)
{
	CUtlVector<BreakModelEntry> list;
	BuildBreakModelList(list, modelIndex, 0.0f, 0);
	return list.Count();
}

void ClearBreakModelListCache()
{
	g_BreakListCache.clear();
}

// ---------------------------------------------------------------------------
// Gib counts

#ifndef CLIENT_DLL
int ActiveGibCount()
{
	return g_nActiveGibCount;
}

void AddActiveGib()
{
	++g_nActiveGibCount;
}

void RemoveActiveGib()
{
	// The count stops at 0, so a surplus removal cannot make it negative and loosen the gib limit.
	if (g_nActiveGibCount > 0)
		--g_nActiveGibCount;
}
#endif

void ResetBreakPieceFrameCounter()
{
	g_nFramePieces = 0;
	g_nFramePiecesFrame = 0;
}

// ---------------------------------------------------------------------------
// Spawning

#ifndef CLIENT_DLL
bool BreakPiecesFitEdictLimit(int modelIndex, IPhysicsObject *object, const BreakPieceParams &params,
	CBaseEntity *source, int pieceLimit)
{
	int count = 0;
	if (pieceLimit != -1)
		count = pieceLimit;
	else
	{
		CUtlVector<BreakModelEntry> list;
		BuildBreakModelList(list, modelIndex, params.defaultBurstScale, params.defaultCollisionGroup);
		if (list.Count())
		{
			for (int i = 0; i < list.Count(); ++i)
				if (ModelKnown(list[i].modelName))
					++count;
		}
		else
		{
			IBreakableWithPropData *propData = dynamic_cast<IBreakableWithPropData *>(source);
			// No list and no chunks means nothing will spawn, so the limit cannot be broken.
			if (!propData || !propData->GetBreakableModel() || propData->GetBreakableCount() == 0)
				return true;
			count = propData->GetBreakableCount();
		}
	}
	const int entities = engine ? engine->GetEntityCount() : 0;
	return !(count != 0 && entities + count + EDICT_SPARE_SLOTS > MAX_EDICT_COUNT);
}
#endif

// Finds at most two quarter turns, one for the longest axis and one for the longest of the rest.
// For a source of (10, 50, 2) and a piece of (40, 5, 1) the longest axes are 1 and 0, which is one
// turn; what remains is (10, 0, 2) and (5, 0, 1), both longest on axis 0, so no second turn is
// needed.
void AlignPieceAxesToSource(const Vector &pieceSize, const Vector &sourceSize, Matrix3x4 &matrix)
{
	Vector s = sourceSize, p = pieceSize;
	int pairs[2][2];
	int pairCount = 0;
	const int a = LargestAxis(s);
	const int b = LargestAxis(p);
	if (a != b)
	{
		pairs[pairCount][0] = a;
		pairs[pairCount][1] = b;
		++pairCount;
		// After the first turn the piece's former size on axis a lies on axis b, so the second
		// search must see it there.
		p[b] = p[a];
	}
	s[a] = 0.0f;
	p[a] = 0.0f;
	const int a2 = LargestAxis(s);
	const int b2 = LargestAxis(p);
	if (a2 != b2)
	{
		pairs[pairCount][0] = a2;
		pairs[pairCount][1] = b2;
		++pairCount;
	}
	// The turns are applied last first. Each one works on the matrix's columns, which is a
	// multiplication from the right, so the turn applied last is the one that acts on the piece
	// first, and the second turn was worked out for a piece already turned by the first.
	for (int i = pairCount - 1; i >= 0; --i)
	{
		Vector x, y;
		Matrix3x4ColumnToVector(matrix, pairs[i][0], x);
		Matrix3x4ColumnToVector(matrix, pairs[i][1], y);
		VectorToMatrix3x4Column(y, pairs[i][0], matrix);
		// Swapping two columns alone would mirror the matrix; negating one of them keeps it a
		// rotation.
		VectorToMatrix3x4Column(-x, pairs[i][1], matrix);
	}
}

#ifdef CLIENT_DLL
CBaseEntity *BreakModelCreateSingle(CBaseEntity *owner, BreakModelEntry &entry, const Vector &position,
	const QAngle &angles, const Vector &velocity, const Vector &angularVelocity, int skin,
	const BreakPieceParams &params)
{
	// Checked before anything is allocated, so a full list costs no more than the message.
	if (ClientSidePropList.Count() >= cl_phys_props_max.GetInt())
	{
		DevMsg("Warning! Client physic props overflow *max %i).\n", cl_phys_props_max.GetInt());
		return nullptr;
	}
	C_PhysPropClientside *piece = new C_PhysPropClientside;
	if (C_PhysPropClientside *ownerProp = dynamic_cast<C_PhysPropClientside *>(owner))
	{
		piece->SetEffectFlags(ownerProp->GetEffectFlags());
		piece->m_spawnflags = ownerProp->m_spawnflags & ~SF_PHYSPROP_MOTIONDISABLED;
		piece->SetDmgModBullet(ownerProp->GetDmgModBullet());
		piece->SetDmgModClub(ownerProp->GetDmgModClub());
		piece->SetDmgModExplosive(ownerProp->GetDmgModExplosive());
		piece->InheritFadeScale(ownerProp);
	}
	// Model, place and mode are all set before Initialize, which sets the prop up; if it fails the
	// prop is released and the caller gets null.
	piece->SetModelNameString(MakePooledString(entry.modelName));
	piece->SetLocalPosition(position);
	piece->SetLocalOrientation(angles);
	piece->SetReferencedEntity(owner);
	piece->SetPhysicsMode(PHYSICS_MULTIPLAYER_CLIENTSIDE);
	if (!piece->Initialize())
	{
		piece->ReleaseObject();
		return nullptr;
	}
	piece->m_nSkin = skin;
	// The fraction is dropped, so a health of 0.5 becomes 0 and the piece takes no damage.
	piece->SetHealthValue(static_cast<int>(entry.health));
	if (piece->GetHealthValue() == 0)
	{
		piece->m_takedamage = 0;
		piece->SetCollisionGroupValue(COLLISION_GROUP_NONE);
	}
	if (entry.fadeTime > 0.0f)
		piece->StartFadeOut(entry.fadeTime);
	// Both distances must make sense together: a far distance without a near one, or one smaller
	// than the near one, is ignored.
	if (entry.fadeMinDist > 0.0f && entry.fadeMaxDist >= entry.fadeMinDist)
		piece->SetFadeDistances(entry.fadeMinDist, entry.fadeMaxDist);
	// The entry still spawns, as an ordinary prop with the ragdoll's model.
	if (entry.isRagdoll)
		DevMsg("BreakModelCreateSingle: clientside doesn't support ragdoll breakmodels.\n");
	IPhysicsObject *physicsObject = piece->PhysicsObject();
	if (!physicsObject)
	{
		piece->ReleaseObject();
		return nullptr;
	}
	// Varies the speed by up to 2.5 percent either way, so 200 becomes something from 195 to 205;
	// the direction stays the same.
	const Vector scaled = velocity * (1.0f + RandomFloat(-0.025f, 0.025f));
	physicsObject->SetVelocity(&scaled, &angularVelocity);
	return piece;
}
#else
namespace
{
// A physics piece of the entry: a "prop_physics" like its owner, spawned
// (none when that fails).
CBaseEntity *CreatePhysicsPiece(CBaseEntity *owner, const BreakModelEntry &entry, const Vector &position,
	const QAngle &angles, const BreakPieceParams &params)
{
	CBaseEntity *created = CBaseEntity::CreateUnspawned("prop_physics", position, angles, owner);
	// The class name alone does not prove the type, so an entity of another class is removed and
	// not leaked.
	CPhysicsProp *prop = dynamic_cast<CPhysicsProp *>(created);
	if (!prop)
	{
		if (created)
			UTIL_RemoveEntity(created);
		return nullptr;
	}
	// Copying the owner's flags overwrites the piece's own, so the gib flag below has to be added
	// after this.
	if (owner)
		prop->m_spawnflags = owner->m_spawnflags & ~SF_PHYSPROP_MOTIONDISABLED;
	prop->m_impactEnergyScale = params.impactEnergyScale;
	if (CBreakableProp *breakable = dynamic_cast<CBreakableProp *>(owner))
	{
		prop->SetDmgModBullet(breakable->GetDmgModBullet());
		prop->SetDmgModClub(breakable->GetDmgModClub());
		prop->SetDmgModExplosive(breakable->GetDmgModExplosive());
		prop->CopyFadeFrom(breakable);
	}
	prop->m_ModelName = MakePooledString(entry.modelName);
	prop->AssignModel(prop->m_ModelName);
	prop->StoreCollisionGroup(entry.collisionGroup);
	if (entry.fadeMinDist > 0.0f && entry.fadeMaxDist >= entry.fadeMinDist)
		prop->SetFadeDistances(entry.fadeMinDist, entry.fadeMaxDist);
	// The default fade time is 20, so a piece gets the gib flag unless its block sets "fadetime"
	// to 0.
	if (entry.fadeTime != 0.0f)
		prop->m_spawnflags |= SF_PHYSPROP_IS_GIB;
	RunEntitySpawn(prop);
	// Spawning may have marked the piece for deletion; it must not be handed on as a live one.
	if (prop->IsMarkedForDeletion())
		return nullptr;
	CBreakableProp *breakableOwner = dynamic_cast<CBreakableProp *>(owner);
	// Fire passes from a burning owner to its pieces, after the spawn and once the piece is known
	// to stay.
	if (breakableOwner && (breakableOwner->m_fFlags & FL_ONFIRE))
		prop->SetOnFire(RandomFloat(5.0f, 10.0f), false, 0.0f, false);
	return prop;
}
} // namespace

CBaseEntity *CreateBreakPiece(CBaseEntity *owner, BreakModelEntry &entry, const Vector &position,
	const QAngle &angles, const Vector &velocity, const Vector &angularVelocity, int skin,
	const BreakPieceParams &params)
{
	// Tested before the entity is created, so a piece over the limit takes no entity slot.
	if (g_nActiveGibCount >= prop_active_gib_limit.GetInt())
		return nullptr;

	CBaseEntity *piece = nullptr;
	if (entry.isRagdoll)
		piece = CreateRagdollForSubmodel(owner ? owner->AsAnimating() : nullptr, entry.modelName, position, angles,
			entry.collisionGroup);
	else
		piece = CreatePhysicsPiece(owner, entry, position, angles, params);
	if (!piece)
		return nullptr;

	if (CBaseAnimating *animating = piece->AsAnimating())
	{
		animating->m_nSkin = skin;
		animating->NoteNetworkVarChanged(&animating->m_nSkin);
	}
	piece->StoreHealth(static_cast<int>(entry.health));

	// With many gibs alive, long fades are cut to 3 seconds: 20 becomes 3 and 2 stays 2. The
	// change goes into the caller's entry.
	if (g_nActiveGibCount >= prop_active_gib_max_fade_time.GetInt() && entry.fadeTime > 3.0f)
		entry.fadeTime = 3.0f;
	if (entry.fadeTime != 0.0f)
	{
		piece->BeginFadeOut(entry.fadeTime, false);
		// A fading piece that has no chunks of its own to break into stops taking real damage and
		// keeps the damage events.
		auto *breakablePiece = dynamic_cast<CBreakableProp *>(piece);
		if (breakablePiece && breakablePiece->m_iNumBreakableChunks == 0 && breakablePiece->m_takedamage == DAMAGE_YES)
			breakablePiece->StoreTakeDamageMode(DAMAGE_EVENTS_ONLY);
	}

	IPhysicsObject *objects[MAX_PIECE_PHYSICS_OBJECTS];
	const int count = piece->ListPhysicsObjects(objects, MAX_PIECE_PHYSICS_OBJECTS);
	// A piece without physics could not be thrown, so it is removed again and the caller gets
	// null.
	if (count <= 0)
	{
		UTIL_RemoveEntity(piece);
		return nullptr;
	}
	// A ragdoll has several physics objects, and each gets the same velocity so that the body
	// starts out moving as a whole.
	for (int i = 0; i < count; ++i)
		objects[i]->SetVelocity(&velocity, &angularVelocity);
	return piece;
}
#endif

namespace
{
// The library's piece of an entry (a client prop, or the server's physics
// piece).
CBaseEntity *CreatePiece(CBaseEntity *owner, BreakModelEntry &entry, const Vector &position, const QAngle &angles,
	const Vector &velocity, const Vector &angularVelocity, int skin, const BreakPieceParams &params)
{
#ifdef CLIENT_DLL
	return BreakModelCreateSingle(owner, entry, position, angles, velocity, angularVelocity, skin, params);
#else
	return CreateBreakPiece(owner, entry, position, angles, velocity, angularVelocity, skin, params);
#endif
}

// Whether a multiplayer game skips a break-list piece of that mode: the
// pieces meant for the other library only, and those without a mode unless
// the caller asks for them.
bool SkipsMultiplayerPiece(int mode, bool allowDefaultPieces)
{
#ifdef CLIENT_DLL
	const int otherLibraryOnly = MULTIPLAYER_BREAK_SERVERSIDE;
#else
	const int otherLibraryOnly = MULTIPLAYER_BREAK_CLIENTSIDE;
#endif
	// On the server with default pieces not allowed, modes 0 and 2 are skipped and 1 spawns; when
	// they are allowed only 2 is skipped.
	return mode == otherLibraryOnly || (!allowDefaultPieces && mode == MULTIPLAYER_BREAK_DEFAULT);
}

// On the server the rule can be turned off by setting "breakable_multiplayer" to 0, and pieces of
// every mode then spawn there.
bool IsMultiplayerGame()
{
#ifdef CLIENT_DLL
	return gpGlobals && gpGlobals->m_nMaxClients > 1;
#else
	return gpGlobals && gpGlobals->m_nMaxClients > 1 && breakable_multiplayer.GetInt() != 0;
#endif
}
} // namespace

void PropBreakableCreateAll(int modelIndex, IPhysicsObject *object, const BreakPieceParams &params,
	CBaseEntity *source, int pieceLimit, bool ignoreConsoleLimit, bool allowDefaultPieces)
{
	const int frameLimit = props_break_max_pieces_perframe.GetInt();
	if (frameLimit != -1)
	{
		// The first break in a new frame starts the count again, so no per-frame call is needed.
		if (g_nFramePiecesFrame != FrameCount())
		{
			g_nFramePieces = 0;
			g_nFramePiecesFrame = FrameCount();
		}
		if (g_nFramePieces >= frameLimit)
			return;
	}
	if (!ignoreConsoleLimit)
	{
		const int consoleLimit = props_break_max_pieces.GetInt();
		// A caller's -1 with a console limit of 3 gives 3, a caller's 2 stays 2, and a caller's 5
		// becomes 3.
		if (consoleLimit != -1 && (pieceLimit == -1 || consoleLimit < pieceLimit))
			pieceLimit = consoleLimit;
	}
#ifndef CLIENT_DLL
	// Comes after the limits are merged, because the merged limit is what it takes as the piece
	// count.
	if (!BreakPiecesFitEdictLimit(modelIndex, object, params, source, pieceLimit))
	{
		DevMsg("Failed to create PropBreakable: would exceed MAX_EDICTS\n");
		return;
	}
#endif
	// Generic chunks need this too: a model without collision data leaves nothing behind.
	if (!ModelCollision(modelIndex))
		return;

	// The physics object's own entity is preferred as the owner of the pieces. The chunk path
	// below still takes its prop data, box and angles from the source.
	CBaseEntity *owner = object ? static_cast<CBaseEntity *>(object->GetGameData()) : source;
	CBaseAnimating *animatingOwner = BreakOwnerAnimating(owner);
	const int ownerSkin = animatingOwner ? animatingOwner->m_nSkin : 0;

	Vector sourceOffset(0.0f, 0.0f, 0.0f);
	PlacementOrigin(modelIndex, sourceOffset);

	CUtlVector<BreakModelEntry> list;
	BuildBreakModelList(list, modelIndex, params.defaultBurstScale, params.defaultCollisionGroup);
	const bool multiplayer = IsMultiplayerGame();

	// A model with a list does not fall back to chunks, even when each of its entries is skipped
	// or fails.
	if (list.Count())
	{
		for (int i = 0; i < list.Count(); ++i)
		{
			BreakModelEntry &entry = list[i];
			const int pieceModel = SharedModelInfo() ? SharedModelInfo()->GetModelIndex(entry.modelName) : -1;
			if (pieceModel <= 0)
				continue;
			if (multiplayer && SkipsMultiplayerPiece(entry.mpBreakMode, allowDefaultPieces))
				continue;
			// The piece limit is compared with the entry's place in the list, so skipped entries
			// use it up: with a limit of 3 and an unknown model first, at most 2 pieces spawn. The
			// frame limit is compared with pieces tried, counted just below before creation is
			// known to succeed.
			if ((frameLimit != -1 && g_nFramePieces >= frameLimit) || (pieceLimit != -1 && i >= pieceLimit))
				break;
			++g_nFramePieces;

			Matrix3x4 matrix;
			AnglesOriginToMatrix3x4(params.angles, params.origin, matrix);
			QAngle pieceAngles = params.angles;
			Vector position(0.0f, 0.0f, 0.0f);
			if (animatingOwner && entry.placementName[0])
			{
				// A placement the owner's model lacks leaves the piece at the
				// world's origin with the break's angles.
				if (entry.placementIsBone)
					BreakOwnerBonePlacement(animatingOwner, entry.placementName, position, pieceAngles);
				else
					BreakOwnerAttachmentPlacement(animatingOwner, entry.placementName, position, pieceAngles);
			}
			else
			{
				// Lines up the placement origins of the two models. With an offset of (0, 0, 8), a
				// source origin of (0, 0, 5) and a piece origin of (0, 0, 2), the local offset is
				// (0, 0, -3) and the piece goes to (0, 0, 11) in the source's space. If the piece
				// has no such attachment, the source's origin alone is subtracted, giving (0, 0,
				// 3).
				Vector localOffset = sourceOffset;
				Vector pieceOrigin;
				if (PlacementOrigin(pieceModel, pieceOrigin))
					localOffset = pieceOrigin - sourceOffset;
				TransformPoint3x4(entry.offset - localOffset, matrix, position);
			}

			// With a physics object the velocity passed in is replaced by the object's motion at
			// the piece's position, so pieces far from the centre of a spinning object leave
			// faster.
			Vector velocity = params.velocity;
			if (object)
				velocity = VelocityAtPoint(object, position);
			const int skin = ownerSkin > SkinFamilies(entry.modelName) ? 0 : ownerSkin;

			CBaseEntity *piece = CreatePiece(owner, entry, position, pieceAngles, velocity, params.angularVelocity,
				skin, params);
			if (!piece)
				continue;
			if (owner && (owner->m_fEffects & EF_NOSHADOW))
				piece->AddEffectFlags(EF_NOSHADOW);
			if (entry.burst != 0.0f)
			{
				// The burst pushes outward from the break's origin, on top of the velocity already
				// set. A piece placed exactly on the origin has no direction, so its world centre
				// is used. For example, a burst of 50 on a piece straight above the origin adds
				// (0, 0, 50).
				Vector direction = position - params.origin;
				if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
					direction = piece->GetWorldCentre() - params.origin;
				VectorNormalize(direction);
				piece->AddVelocityImpulse(direction * entry.burst);
			}
			// Done last, after the velocity and the burst have been applied to the piece.
			if (entry.motionDisabled && piece->PhysicsObject())
				piece->PhysicsObject()->EnableMotion(false);
		}
		return;
	}

	IBreakableWithPropData *propData = dynamic_cast<IBreakableWithPropData *>(source);
	if (!source || !propData || !propData->GetBreakableModel() || propData->GetBreakableCount() <= 0)
		return;
	const int chunkCount = propData->GetBreakableCount();
	// Chunks obey the piece limit but do not add to the frame counter; a frame limit already
	// reached has returned earlier.
	for (int k = 0; (pieceLimit == -1 || k < pieceLimit) && k < chunkCount; ++k)
	{
		BreakModelEntry entry;
		const char *model = g_PropDataSystem.PickChunkModel(propData->GetBreakableModel(),
			propData->GetMaxBreakableSize());
		V_CopyString(entry.modelName, model ? model : "", sizeof(entry.modelName));
		entry.fadeTime = RandomFloat(5.0f, 10.0f);
		entry.health = 1.0f;
		entry.burst = params.defaultBurstScale;
		entry.collisionGroup = COLLISION_GROUP_DEBRIS;

		// A random point of the box, half-way along its thinnest axis.
		const Vector size = source->CollisionProp()->BoxMaxs() - source->CollisionProp()->BoxMins();
		// For a box of (40, 2, 60) axis 1 is the thinnest, so the point lies in the middle of the
		// 2 units and anywhere along the other two. Chunks of a flat panel thus start inside its
		// plane. Ties go to the later axis.
		int thinnest = 0;
		for (int axis = 1; axis < 3; ++axis)
			if (size[axis] <= size[thinnest])
				thinnest = axis;
		Vector minFractions(0.0f, 0.0f, 0.0f), maxFractions(1.0f, 1.0f, 1.0f);
		minFractions[thinnest] = maxFractions[thinnest] = 0.5f;
		Vector point;
		source->CollisionProp()->RandomPointInBox(minFractions, maxFractions, &point);
		entry.offset = point;

		// Chunks fly straight away from the break's origin at the default burst speed. The
		// source's own velocity is not added, and the entry's burst is not applied again on this
		// path.
		Vector velocity = point - params.origin;
		VectorNormalize(velocity);
		velocity = velocity * params.defaultBurstScale;
		const QAngle angles = source->CurrentAbsAngles();
		const Vector zero(0.0f, 0.0f, 0.0f);
		CBaseEntity *piece = CreatePiece(owner, entry, point, angles, velocity, zero, propData->GetBreakableSkin(),
			params);
		if (!piece)
		{
			DevWarning("PropBreakableCreateAll: Could not create model %s\n", entry.modelName);
			continue;
		}
		// The turn needs the piece's box, which is known only once the piece exists, so it is
		// spawned with the source's angles and turned afterwards.
		Matrix3x4 matrix;
		AnglesToMatrix3x4(angles, matrix);
		const Vector pieceSize = piece->CollisionProp()->BoxMaxs() - piece->CollisionProp()->BoxMins();
		AlignPieceAxesToSource(pieceSize, size, matrix);
		QAngle aligned;
		Matrix3x4ToAngles(matrix, aligned);
		// The physics object is turned in place and the entity gets the same angles after it, so
		// that the two agree.
		if (IPhysicsObject *pieceObject = piece->PhysicsObject())
		{
			Vector at;
			pieceObject->GetPosition(&at, nullptr);
			pieceObject->SetPosition(at, aligned, true);
		}
		piece->SetAbsoluteAngles(aligned);
		if (owner && (owner->m_fEffects & EF_NOSHADOW))
			piece->AddEffectFlags(EF_NOSHADOW);
	}
}

// Packs loose arguments for PropBreakableCreateAll with no limit of its own, so the console limit
// still applies: 3 pieces by default.
void PropBreakableCreateAllAt(int modelIndex, IPhysicsObject *object, const Vector &origin, const QAngle &angles,
	const Vector &velocity, const Vector &angularVelocity, float impactEnergyScale, float defaultBurstScale,
	int defaultCollisionGroup, CBaseEntity *source, bool allowDefaultPieces)
{
	BreakPieceParams params;
	params.origin = origin;
	params.angles = angles;
	params.velocity = velocity;
	params.angularVelocity = angularVelocity;
	params.impactEnergyScale = impactEnergyScale;
	params.defaultBurstScale = defaultBurstScale;
	params.defaultCollisionGroup = defaultCollisionGroup;
	PropBreakableCreateAll(modelIndex, object, params, source, -1, false, allowDefaultPieces);
}
