/*
 * Keeps a small pool of muzzle flashes on one client-only entity and draws the same model once for
 * each active one. Creation makes the entity through the class map, sets its owner and model and
 * enters it in the leaf system. AddFlash fills a slot; each draw call then retires or rescales the
 * slots before drawing what is left at the owner's attachment. The instances share the entity's
 * bones, width scale and material counter, so they are posed and drawn one after another.
 */
#include "client/game/muzzleflashfp.h"

#include "client/core/classmap.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrviewmodel.h"
#include "client/view/clientleafsystem.h"
#include "engine/edict.h"
#include "engine/imaterialsystem.h"
#include "engine/imodelinfo.h"
#include "engine/ivmodelrender.h"
#include "client/core/cliententitylist.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"

namespace
{
CClassMapRegistration<CZYR_MuzzleflashFP> s_MuzzleflashFactory("muzzleflashfp", "CZYR_MuzzleflashFP");
// The flash's second map name makes the same class.
CClassMapRegistration<CZYR_MuzzleflashFP> s_MuzzleflashUnderscoreFactory("muzzleflash_fp", "C_ZYR_Muzzleflash_FP");

const char *const kFlashModel = "models/effect/fpmf/fpmf01.mdl";
const char *const kOverrideMaterials[3] = {"effects/nmf_01", "effects/nmf_02", "effects/nmf_03"};
// The skin that draws through the override materials.
const int kOverrideSkin = 2;
const int kRenderModeAdditive = 5;
} // namespace

CZYR_MuzzleflashFP *CreateMuzzleflashFP(C_BaseEntity *owner, int attachmentIndex)
{
	const char *const classname = "muzzleflashfp";
	C_BaseEntity *entity = CreateClientEntityByName(classname);
	// The cast gives null both for a missing entity and for one of another class; only the latter
	// has something to release.
	auto *flash = dynamic_cast<CZYR_MuzzleflashFP *>(entity);
	if (!flash)
	{
		if (entity)
		{
			Warning("classname %s used to create wrong class type\n", classname);
			entity->ReleaseObject();
		}
		return nullptr;
	}
	if (cl_entitylist)
		cl_entitylist->AddNonNetworkableEntity(flash);
	flash->m_hOwnerEntity = owner ? owner->GetRefEHandle() : CBaseHandle();
	flash->InitFlash(owner, attachmentIndex);
	if (owner)
		flash->SetAbsoluteOrigin(owner->GetAbsoluteOrigin());
	flash->EnterLeafSystem(RENDER_GROUP_VIEW_MODEL_TRANSLUCENT);
	return flash;
}

void CZYR_MuzzleflashFP::InitFlash(C_BaseEntity *owner, int attachmentIndex)
{
	const int modelIndex = modelinfoclient ? modelinfoclient->GetModelIndex(kFlashModel) : -1;
	// A missing model interface gives index -1, which also keeps this line from using the null
	// pointer.
	m_pFlashModel = modelIndex >= 0 ? modelinfoclient->GetModel(modelIndex) : nullptr;
	if (!m_pFlashModel || !owner || attachmentIndex < 0)
		return;
	m_nAttachmentIndex = attachmentIndex;
	m_nEntityIndex = -1;
	ClearState();
	SetModelByNumber(modelIndex);
	// The flash plays the model's one sequence: an entity that plays none
	// sets up no bones, and the flash would never be drawn.
	AssignSequence(0);
	m_nRenderMode = kRenderModeAdditive;
	m_nRenderFX = 0;
	m_nBody = 0;
	m_nSkin = 0;
}

void CZYR_MuzzleflashFP::AddFlash(float baseScale, float rotation, float lifetime, int skin)
{
	int slot = -1;
	// The loop ends at the first free slot because slot is then no longer negative.
	for (int i = 0; i < kMaxFlashes && slot < 0; ++i)
	{
		if (!m_Flashes[i].m_bActive)
			slot = i;
	}
	if (slot < 0)
	{
		// All in use: the one added first (the lowest index among equals).
		slot = 0;
		for (int i = 1; i < kMaxFlashes; ++i)
		{
			if (m_Flashes[i].m_flStartTime < m_Flashes[slot].m_flStartTime)
				slot = i;
		}
	}
	FlashInstance &flash = m_Flashes[slot];
	const float now = Now();
	flash.m_bActive = true;
	flash.m_flBaseScale = baseScale;
	flash.m_flStartTime = now;
	flash.m_flEndTime = now + lifetime;
	flash.m_nSkin = skin;
	flash.m_flRotation = rotation;
	// A reused slot still holds its old count, and a leftover 2 would retire the new flash at its
	// first update.
	flash.m_nDrawCount = 0;
}

void CZYR_MuzzleflashFP::ClearFlashes()
{
	for (FlashInstance &flash : m_Flashes)
		flash.m_bActive = false;
}

void CZYR_MuzzleflashFP::UpdateFlashes()
{
	const float now = Now();
	for (FlashInstance &flash : m_Flashes)
	{
		if (!flash.m_bActive)
			continue;
		const float life = flash.m_flEndTime - flash.m_flStartTime;
		// A flash without a lifetime is gone at once: its scale would be 0/0.
		if (flash.m_nDrawCount >= 2 || now > flash.m_flStartTime + life * 0.5f || !(life > 0.0f))
		{
			flash.m_bActive = false;
			continue;
		}
		// With a base scale of 2 and a lifetime of 0.1 s, the scale is 1.5 after 0.025 s and 1 at
		// 0.05 s, the last moment before retirement; a flash thus never shrinks below half its
		// base scale.
		flash.m_flCurrentScale = (flash.m_flEndTime - now) / life * flash.m_flBaseScale;
	}
}

void CZYR_MuzzleflashFP::DrawFlashes()
{
	if (!m_bEnabled || !m_pFlashModel)
		return;
	const EngineModel *model = GetModelPointer();
	if (!model || !modelinfoclient || modelinfoclient->GetModelType(model) != MODEL_TYPE_STUDIO || !modelrender)
		return;
	C_BaseEntity *owner = OwnerEntity();
	if (!owner || !StudioHeader())
		return;
	IMaterial *materials[3] = {};
	for (int i = 0; g_pActiveMaterialSystem && i < 3; ++i)
		materials[i] = g_pActiveMaterialSystem->FindMaterial(kOverrideMaterials[i], "Other textures", true, nullptr);

	// The placement calls below belong to the game's view model, so an owner of another class
	// draws nothing.
	auto *viewModel = dynamic_cast<C_ZyrViewModel *>(owner);
	if (!viewModel)
		return;
	viewModel->ExpireBoneCache();
	Vector origin(0.0f, 0.0f, 0.0f);
	QAngle angles(0.0f, 0.0f, 0.0f);
	viewModel->GetAttachmentPlacement(m_nAttachmentIndex, origin, angles);
	viewModel->UnmapViewModelPoint(origin);
	SetAbsoluteOrigin(origin);
	SetAbsoluteAngles(angles);

	for (FlashInstance &flash : m_Flashes)
	{
		if (!flash.m_bActive)
			continue;
		// The update runs before the draw, so a count of 2 reached here retires the flash in the
		// next call, after two passes.
		++flash.m_nDrawCount;
		SetBoneControllerValue(0, flash.m_flRotation);
		m_flModelWidthScale = flash.m_flCurrentScale;
		// Rotation and scale differ between instances; without expiring the cache, a later flash
		// in the same pass could be drawn with the bones of the one before.
		ExpireBoneCache();

		ModelRenderInfo info = {};
		info.flags = STUDIO_RENDER;
		info.pRenderable = this;
		info.instance = MODEL_INSTANCE_INVALID;
		info.entity_index = m_nEntityIndex;
		info.pModel = m_pFlashModel;
		info.origin = GetAbsoluteOrigin();
		info.angles = GetAbsoluteAngles();
		info.skin = flash.m_nSkin;
		info.body = m_nBody;
		info.hitboxset = m_nHitboxSet;
		if (flash.m_nSkin == kOverrideSkin)
		{
			modelrender->ForcedMaterialOverride(materials[m_nMaterialCycle]);
			modelrender->DrawModel(info);
			// The override stays set in the model renderer until cleared, and would otherwise
			// carry over to the models drawn next.
			modelrender->ForcedMaterialOverride(nullptr);
		}
		else
			modelrender->DrawModel(info);
		// The counter moves on for every drawn instance, whatever its skin: starting at 0, a skin
		// 0 flash followed by a skin 2 flash gives the second one "effects/nmf_02".
		m_nMaterialCycle = (m_nMaterialCycle + 1) % 3;
	}
}

int CZYR_MuzzleflashFP::ChooseRenderGroup()
{
	return RENDER_GROUP_VIEW_MODEL_TRANSLUCENT;
}

int CZYR_MuzzleflashFP::DrawModelNow(int flags)
{
	if (m_bEnabled)
	{
		// AddFlash does not set the current scale, so a new flash needs this update before its
		// first draw.
		UpdateFlashes();
		DrawFlashes();
	}
	return 1;
}
