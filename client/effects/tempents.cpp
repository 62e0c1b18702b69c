/*
 * Owns the client's short-lived local entities: pool blocks linked in one active list, stepped and
 * shown by the frame update, and released when they expire or cannot be shown. Creation goes
 * through AllocateBlock, which caps the count; ordinary tents carry priority 0 and may be evicted
 * to make room for priority ones, which carry 1. A single tent is removed through FreeTent, which
 * also drops its lighting groups, while FreeAll empties everything at once. Model pointers are
 * filled by LoadLevelAssets and cleared by StartUp.
 */
#include "client/effects/tempents.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/localtempentity.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"
#include "vstdlib/random.h"

ConVar muzzleflash_light("muzzleflash_light", "1", FCVAR_ARCHIVE);

CUtlLinkedList<TentLightingGroup, unsigned short> g_TentLightingGroups;
int g_nTentLightingGroup = 0;

namespace
{
// Pool blocks are carved in blobs of this many.
constexpr int kTentsPerBlob = 25;
// Render effect 14: a glow that keeps its size.
constexpr int kRenderFxNoDissipation = 14;

// The frame counter of the update: 0 to 31, wrapping.
int s_nTempEntFrame = 0;

} // namespace

CTempEnts &TempEntityManager()
{
	static CTempEnts s_TempEnts;
	return s_TempEnts;
}

ITempEnts *g_pTempEntityManager = &TempEntityManager();

CTempEnts::CTempEnts()
	: m_TempEntsPool(sizeof(C_LocalTempEntity), kTentsPerBlob, CFixedBlockPool::GROW_SLOW, nullptr), m_ActiveTents()
{
}

CTempEnts::~CTempEnts()
{
	FreeAll();
}

void CTempEnts::StartUp()
{
	m_pViewFlashModel = nullptr;
	std::fill(std::begin(m_pMuzzleSpriteModels), std::end(m_pMuzzleSpriteModels), nullptr);
	std::fill(std::begin(m_pPulseFlashModels), std::end(m_pPulseFlashModels), nullptr);
	std::fill(std::begin(m_pShellModels), std::end(m_pShellModels), nullptr);
	std::fill(std::begin(m_pCombineFlashModels), std::end(m_pCombineFlashModels), nullptr);
	std::fill(std::begin(m_pCaliberShellModels), std::end(m_pCaliberShellModels), nullptr);
	FreeAll();
}

void CTempEnts::ShutDown()
{
	ReleaseLevel();
}

void CTempEnts::LoadLevelAssets()
{
	auto load = [](const char *name) { return engine ? engine->LoadModel(name, false) : nullptr; };
	m_pMuzzleSpriteModels[0] = load("sprites/ar2_muzzle1.vmt");
	m_pMuzzleSpriteModels[1] = load("sprites/muzzleflash4.vmt");
	m_pMuzzleSpriteModels[2] = load("sprites/muzzleflash4.vmt");
	m_pPulseFlashModels[0] = load("sprites/ar2_muzzle1b.vmt");
	m_pPulseFlashModels[1] = load("sprites/ar2_muzzle2b.vmt");
	m_pPulseFlashModels[2] = load("sprites/ar2_muzzle3b.vmt");
	m_pPulseFlashModels[3] = load("sprites/ar2_muzzle4b.vmt");
	m_pCombineFlashModels[0] = load("effects/combinemuzzle1.vmt");
	m_pCombineFlashModels[1] = load("effects/combinemuzzle2.vmt");
	m_pShellModels[0] = load("models/weapons/shell.mdl");
	m_pShellModels[1] = load("models/weapons/rifleshell.mdl");
	m_pShellModels[2] = load("models/weapons/shotgun_shell.mdl");
	m_pCaliberShellModels[0] = load("models/Shells/shell_9mm.mdl");
	m_pCaliberShellModels[1] = load("models/Shells/shell_57.mdl");
	m_pCaliberShellModels[2] = load("models/Shells/shell_12gauge.mdl");
	m_pCaliberShellModels[3] = load("models/Shells/shell_556.mdl");
	m_pCaliberShellModels[4] = load("models/Shells/shell_762nato.mdl");
	m_pCaliberShellModels[5] = load("models/Shells/shell_338mag.mdl");
	m_pViewFlashModel = load("models/effect/fpmf/fpmf01.mdl");
}

void CTempEnts::ReleaseLevel()
{
	FreeAll();
}

void CTempEnts::FreeAll()
{
	// Each entity is destroyed and its block returned while its list node stays linked, so Next
	// still works; the nodes go together afterwards. Until RemoveAll runs, the list holds dangling
	// pointers.
	for (unsigned short i = m_ActiveTents.Head(); i != m_ActiveTents.InvalidIndex(); i = m_ActiveTents.Next(i))
	{
		C_LocalTempEntity *entity = m_ActiveTents[i];
		entity->~C_LocalTempEntity();
		m_TempEntsPool.Free(entity);
	}
	m_ActiveTents.RemoveAll();
	g_TentLightingGroups.RemoveAll();
	g_nTentLightingGroup = 0;
}

// Gives null when the list is full or the pool has no block. The pool hands out raw memory, so the
// entity is built with placement new and has to be destroyed by hand before the block goes back.
// The caller sets the priority.
C_LocalTempEntity *CTempEnts::AllocateBlock(const Vector &position, const EngineModel *model)
{
	void *block = m_ActiveTents.Count() < MAX_TEMP_ENTITIES ? m_TempEntsPool.AllocOne() : nullptr;
	if (!block)
		return nullptr;
	C_LocalTempEntity *entity = new (block) C_LocalTempEntity;
	m_ActiveTents.AddToTail(entity);
	entity->Ready(model, Now());
	entity->SetAbsoluteOrigin(position);
	entity->m_nTentRenderGroup = TENT_RENDER_GROUP_OWN;
	entity->EnterLeafSystem(TENT_RENDER_GROUP_OWN);
	return entity;
}

C_LocalTempEntity *CTempEnts::AllocTent(const Vector &position, const EngineModel *model)
{
	if (!model)
	{
		DevWarning(1, "Can't create temporary entity with NULL model!\n");
		return nullptr;
	}
	C_LocalTempEntity *entity = AllocateBlock(position, model);
	if (!entity)
	{
		DevWarning(1, "Overflow %d temporary ents!\n", MAX_TEMP_ENTITIES);
		return nullptr;
	}
	entity->m_nPriority = 0;
	return entity;
}

C_LocalTempEntity *CTempEnts::AllocPriorityTent(const Vector &position, const EngineModel *model)
{
	if (!model)
	{
		DevWarning(1, "temporary ent model invalid\n");
		return nullptr;
	}
	C_LocalTempEntity *entity = AllocateBlock(position, model);
	// A full list sits at MAX_TEMP_ENTITIES; freeing one priority 0 tent brings it one below, so
	// the second try passes the count check. When the list holds only priority tents, nothing is
	// evicted and the request fails.
	if (!entity && FreeOneLowPriorityTent())
		entity = AllocateBlock(position, model);
	if (!entity)
	{
		DevWarning(1, "Couldn't alloc a high priority TENT (max %i)!\n", MAX_TEMP_ENTITIES);
		return nullptr;
	}
	entity->m_nPriority = 1;
	if (cl_entitylist && CommandLine_Tier0()->FindParm("-tools"))
		cl_entitylist->AddNonNetworkableEntity(entity);
	return entity;
}

// New tents join at the tail and the walk starts at the head, so the longest-standing priority 0
// tent goes first, however much life it has left.
bool CTempEnts::FreeOneLowPriorityTent()
{
	for (unsigned short i = m_ActiveTents.Head(); i != m_ActiveTents.InvalidIndex(); i = m_ActiveTents.Next(i))
	{
		if (m_ActiveTents[i]->m_nPriority == 0)
		{
			FreeTent(i);
			return true;
		}
	}
	return false;
}

// The tent is unlinked, then taken out of the leaf system and of each lighting group that names
// it, before it is destroyed: its block can be handed out again, and a stale pointer would then
// reach another tent. A caller walking the list must read the next index beforehand.
void CTempEnts::FreeTent(unsigned short index)
{
	if (!m_ActiveTents.IsValidIndex(index))
		return;
	C_LocalTempEntity *entity = m_ActiveTents[index];
	m_ActiveTents.Remove(index);
	entity->LeaveLeafSystem();
	for (unsigned short i = g_TentLightingGroups.Head(); i != g_TentLightingGroups.InvalidIndex();)
	{
		const unsigned short next = g_TentLightingGroups.Next(i);
		if (g_TentLightingGroups[i].m_pEntity == entity)
			g_TentLightingGroups.Remove(i);
		i = next;
	}
	entity->~C_LocalTempEntity();
	m_TempEntsPool.Free(entity);
}

// Fails only for a tent without a model. A tent still in the OWN group has its render group chosen
// anew on each call; another group is kept as set.
bool CTempEnts::ShowTent(C_LocalTempEntity *entity)
{
	if (!entity->GetModelPointer())
		return false;
	entity->m_nEntityIndex = -1;
	if (entity->m_nTentRenderGroup == TENT_RENDER_GROUP_OWN)
		entity->EnterLeafSystem(entity->ChooseRenderGroup());
	else
		entity->EnterLeafSystem(entity->m_nTentRenderGroup);
	return true;
}

void CTempEnts::RunFrame()
{
	if (m_ActiveTents.Count() == 0 || !engine || !engine->IsInGame())
		return;
	s_nTempEntFrame = (s_nTempEntFrame + 1) & 31;
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	if (frameTime == 0.0f)
	{
		// Paused: everything is shown, nothing ages or moves.
		for (unsigned short i = m_ActiveTents.Head(); i != m_ActiveTents.InvalidIndex(); i = m_ActiveTents.Next(i))
			ShowTent(m_ActiveTents[i]);
		return;
	}
	for (unsigned short i = m_ActiveTents.Head(); i != m_ActiveTents.InvalidIndex();)
	{
		const unsigned short next = m_ActiveTents.Next(i);
		C_LocalTempEntity *entity = m_ActiveTents[i];
		// StepFrame runs only for a tent still alive, and a false result from either call frees
		// it. One that lives but cannot be shown is freed too, unless it carries TENT_KEEP.
		if (!entity->StillAlive() || !entity->StepFrame(frameTime, s_nTempEntFrame))
			FreeTent(i);
		else if (!ShowTent(entity) && !(entity->m_nTentFlags & TENT_KEEP))
		{
			entity->m_flDieTime = Now();
			entity->m_nTentFlags &= ~TENT_FADE;
			FreeTent(i);
		}
		i = next;
	}
}

void CTempEnts::AttachTentToPlayer(int playerIndex, int modelIndex, float heightOffset, float lifetime)
{
	const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	if (playerIndex < 0 || playerIndex > maxClients)
	{
		Warning("Bad client in AttachTentToPlayer()!\n");
		return;
	}
	C_BaseEntity *player = cl_entitylist ? cl_entitylist->GetEntityAtIndex(playerIndex) : nullptr;
	if (!player)
	{
		Warning("Couldn't get IClientEntity for %i\n", playerIndex);
		return;
	}
	const EngineModel *model = modelinfoclient ? modelinfoclient->GetModel(modelIndex) : nullptr;
	if (!model)
	{
		Warning("No model %d!\n", modelIndex);
		return;
	}
	Vector position = player->GetAbsoluteOrigin();
	position.z += heightOffset;
	C_LocalTempEntity *entity = AllocPriorityTent(position, model);
	if (!entity)
	{
		Warning("No temp ent.\n");
		return;
	}
	entity->m_nRenderMode = 0;
	entity->SetRenderAlpha(255);
	entity->m_nBaseAlpha = 255;
	entity->m_nRenderFX = kRenderFxNoDissipation;
	entity->m_nAttachedClient = static_cast<short>(playerIndex);
	entity->m_vecAttachOffset.Init(0.0f, 0.0f, heightOffset);
	// TENT_KEEP stops RunFrame from freeing the tent on a frame where ShowTent fails.
	// KillAttachedTents finds the tent by TENT_FOLLOWPLAYER together with the client index stored
	// above.
	entity->m_nTentFlags |= TENT_KEEP | TENT_FOLLOWPLAYER;
	entity->m_flDieTime = Now() + lifetime;
	entity->m_flFrame = 0.0f;
	if (modelinfoclient->GetModelType(model) == MODEL_TYPE_SPRITE)
	{
		entity->m_nTentFlags |= TENT_ANIMATE | TENT_LOOPANIM;
		// Frames count from 0: a sprite of 8 frames ends at 7.
		entity->m_flLastFrame = static_cast<float>(modelinfoclient->GetModelFrameCount(model) - 1);
		entity->m_flFrameRate = 10.0f;
	}
	else
		entity->m_flLastFrame = 0.0f;
}

// Nothing is freed here. The die time is moved to now, and RunFrame releases the tent once
// StillAlive or StepFrame turns it down, so the list does not change during this walk.
void CTempEnts::KillAttachedTents(int playerIndex)
{
	const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	if (playerIndex < 0 || playerIndex > maxClients)
	{
		Warning("Bad client in KillAttachedTents()!\n");
		return;
	}
	for (unsigned short i = m_ActiveTents.Head(); i != m_ActiveTents.InvalidIndex(); i = m_ActiveTents.Next(i))
	{
		C_LocalTempEntity *entity = m_ActiveTents[i];
		if ((entity->m_nTentFlags & TENT_FOLLOWPLAYER) && entity->m_nAttachedClient == playerIndex)
			entity->m_flDieTime = Now();
	}
}

void CTempEnts::PlayBounceSound(C_LocalTempEntity *entity, float damping)
{
	if (!entity)
		return;
	const char *soundName = nullptr;
	bool shell = false;
	// The value is matched whole, not bit by bit: 2 is metal, but 3 (1 and 2 together) falls to
	// the default and is silent.
	switch (entity->m_nBounceSound)
	{
	case 1:
		soundName = "Bounce.Glass";
		break;
	case 2:
		soundName = "Bounce.Metal";
		break;
	case 4:
		soundName = "Bounce.Flesh";
		break;
	case 8:
		soundName = "Bounce.Wood";
		break;
	case 16:
		soundName = "Bounce.Shrapnel";
		break;
	case 32:
		soundName = "Bounce.Shell";
		shell = true;
		break;
	case 64:
		soundName = "Bounce.Concrete";
		break;
	case 128:
		soundName = "Bounce.ShotgunShell";
		shell = true;
		break;
	default:
		return;
	}

	const float zSpeed = fabsf(entity->m_vecTentVelocity.z);
	// Speeds beyond an int's range are as loud as any loud bounce.
	const int speed = static_cast<int>(std::min(zSpeed, 1.0e6f));
	// A shell at 200 or faster is heard each time and a slower one about once in four; other
	// materials about once in six at any speed. RandomInt includes both bounds.
	bool play;
	if (shell)
		play = speed >= 200 || RandomInt(0, 3) == 0;
	else
		play = RandomInt(0, 5) == 0;
	if (!play)
		return;

	SoundScriptParams script;
	// Damping only gates the sound and does not scale it; the negated test also turns away a NaN.
	if (!C_BaseEntity::LookupSoundParameters(soundName, script) || !(damping > 0.0f))
		return;
	// Volume grows with vertical speed up to the script's own level: a shell at 175 gets half of
	// it and one at 350 or more the whole, while other materials need 225 and 450.
	const float volume = std::min(1.0f, static_cast<float>(speed) / (shell ? 350.0f : 450.0f)) * script.m_flVolume;
	int pitch = script.m_nPitch;
	if (!shell && RandomInt(0, 3) == 0)
		pitch = RandomInt(script.m_nPitchLow, script.m_nPitchHigh);

	EmitSoundParams params;
	params.m_nChannel = script.m_nChannel;
	params.m_pSoundName = script.m_szSoundName;
	params.m_flVolume = volume;
	params.m_SoundLevel = script.m_nSoundLevel;
	params.m_nPitch = pitch;
	// The address of the origin is passed, not a copy, so the tent has to live until EmitSound
	// returns.
	params.m_pOrigin = &entity->GetAbsoluteOrigin();
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, params);
}
