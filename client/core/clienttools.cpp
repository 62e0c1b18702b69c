/*
 * Gives tools access to client entities through numeric handles and passes their drawing, shadow
 * and flex requests to the systems concerned. HandleForEntity issues a handle on the first request
 * and records it in three places: the entity's m_ToolHandle, the map from tool handle to entity
 * handle, and the list that RecordableAt reads. EntityDeleted clears all three, so they have to
 * change together. Handle 0 means none. While m_bRecording is set, creations and the deletions of
 * entities with a handle are also posted to the tool framework.
 */
#include "client/core/clienttools.h"

#include <new>

#include "client/animation/basecombatcharacter.h"
#include "client/animation/baseflex.h"
#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "client/core/engineinterfaces.h"
#include "client/core/toolframework.h"
#include "client/effects/tempentssystem.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "client/player/baseviewmodel.h"
#include "client/view/viewrender.h"
#include "client/world/spriterenderer.h"
#include "client/effects/spritemodeldata.h"
#include "engine/imodelinfo.h"
#include "engine/ivrenderview.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"

namespace
{
bool LessToolHandle(const ToolHandle_t &a, const ToolHandle_t &b)
{
	return a < b;
}

C_BaseEntity *ToolEntityOf(IClientEntity *entity)
{
	return entity ? entity->GetEntityObject() : nullptr;
}

C_BaseEntity *EntityOfRenderable(IClientRenderable *renderable)
{
	IClientUnknown *unknown = renderable ? renderable->GetUnknownObject() : nullptr;
	return unknown ? unknown->GetEntityObject() : nullptr;
}

void *CreateClientTools()
{
	// The cast comes before the conversion to void*, because the IClientTools base may lie at
	// another address than the whole object.
	return static_cast<IClientTools *>(ClientTools());
}

InterfaceRegistration s_ClientToolsRegistration(CreateClientTools, VCLIENTTOOLS_INTERFACE_VERSION);
} // namespace

CClientTools *ClientTools()
{
	// Built on the first call, and the constructor uses cl_entitylist at once, so the entity list
	// has to exist by then.
	static CClientTools s_ClientTools;
	return &s_ClientTools;
}

CClientTools::CClientTools() : m_HandleMap(0, 0, LessToolHandle)
{
	cl_entitylist->AddListener(this);
}

CClientTools::~CClientTools()
{
	cl_entitylist->RemoveListener(this);
}

C_BaseEntity *CClientTools::EntityOfHandle(ToolHandle_t handle)
{
	const unsigned short i = m_HandleMap.Find(handle);
	if (i == m_HandleMap.InvalidIndex())
		return nullptr;
	// The map holds entity handles, not pointers, so an entity that is gone resolves to null.
	return ResolveClientHandle(m_HandleMap[i]);
}

ToolHandle_t CClientTools::HandleForEntity(IClientEntity *clientEntity)
{
	C_BaseEntity *entity = ToolEntityOf(clientEntity);
	if (!entity)
		return 0;
	if (entity->m_ToolHandle != 0)
		return entity->m_ToolHandle;
	const ToolHandle_t handle = m_NextToolHandle++;
	entity->m_ToolHandle = handle;
	m_HandleMap.Insert(handle, entity->GetRefEHandle());
	m_Handles.AddToTail(handle);
	return handle;
}

bool CClientTools::IsKnownHandle(ToolHandle_t handle)
{
	return m_HandleMap.Find(handle) != m_HandleMap.InvalidIndex();
}

ToolHandle_t CClientTools::RecordableAt(int index)
{
	// Deleting closes the gap in m_Handles, so indices shift: with handles 4, 5 and 6, deleting 5
	// makes index 1 answer 6. An index is not a lasting name for an entity; the handle is.
	return index >= 0 && index < m_Handles.Count() ? m_Handles[index] : 0;
}

IClientEntity *CClientTools::NextEntity(IClientEntity *entity)
{
	return cl_entitylist->NextEntity(ToolEntityOf(entity));
}

void CClientTools::SetEntityDrawing(ToolHandle_t handle, bool allow)
{
	C_BaseEntity *entity = EntityOfHandle(handle);
	// Entity 0 is the world, whose drawing a tool can't switch.
	if (entity && entity->GetEntityIndex() != 0)
		entity->AllowDrawing(allow);
}

void CClientTools::SetEntityRecording(ToolHandle_t handle, bool enable)
{
	if (C_BaseEntity *entity = EntityOfHandle(handle))
		entity->EnableToolRecording(enable);
}

// Reads the handle without issuing one, so an entity that never went through HandleForEntity
// answers 0.
ToolHandle_t CClientTools::HandleForEntityIndex(int index)
{
	C_BaseEntity *entity = cl_entitylist->GetEntityAtIndex(index);
	return entity ? entity->m_ToolHandle : 0;
}

int CClientTools::ModelNumberOf(ToolHandle_t handle)
{
	C_BaseEntity *entity = EntityOfHandle(handle);
	return entity ? entity->GetModelNumber() : 0;
}

const char *CClientTools::ModelNameOf(ToolHandle_t handle)
{
	C_BaseEntity *entity = EntityOfHandle(handle);
	return entity ? entity->GetModelNameString() : nullptr;
}

const char *CClientTools::ClassnameOf(ToolHandle_t handle)
{
	C_BaseEntity *entity = EntityOfHandle(handle);
	return entity ? entity->GetClassname() : nullptr;
}

void CClientTools::AddClientRenderable(IClientRenderable *renderable, int renderGroup)
{
	C_BaseEntity *entity = EntityOfRenderable(renderable);
	// An entity without a valid handle isn't in the entity list yet and joins it as
	// non-networkable. A renderable without an entity only goes to the leaf system.
	if (entity && !entity->GetRefEHandle().IsValid())
		cl_entitylist->AddNonNetworkableEntity(entity);
	SetRenderGroup(renderable, renderGroup);
}

void CClientTools::RemoveClientRenderable(IClientRenderable *renderable)
{
	if (!renderable)
		return;
	unsigned short &leafHandle = renderable->GetRenderHandleRef();
	if (leafHandle != INVALID_LIST_HANDLE)
	{
		ClientLeafSystem()->RemoveRenderableRecord(leafHandle);
		// The reference writes into the renderable itself. Resetting it keeps a second call from
		// removing the record twice and lets SetRenderGroup register the renderable again.
		leafHandle = INVALID_LIST_HANDLE;
	}
	C_BaseEntity *entity = EntityOfRenderable(renderable);
	if (entity && entity->GetRefEHandle().IsValid())
		cl_entitylist->RemoveEntity(entity->GetRefEHandle());
}

void CClientTools::SetRenderGroup(IClientRenderable *renderable, int renderGroup)
{
	if (!renderable)
		return;
	unsigned short &leafHandle = renderable->GetRenderHandleRef();
	if (leafHandle == INVALID_LIST_HANDLE)
	{
		ClientLeafSystem()->RegisterRenderable(renderable, renderGroup);
		return;
	}
	ClientLeafSystem()->SetRenderableGroup(leafHandle, renderGroup);
	ClientLeafSystem()->MarkRenderableMoved(leafHandle);
}

void CClientTools::MarkRenderableDirty(IClientRenderable *renderable)
{
	if (renderable && renderable->GetRenderHandleRef() != INVALID_LIST_HANDLE)
		ClientLeafSystem()->MarkRenderableMoved(renderable->GetRenderHandleRef());
}

bool CClientTools::DrawSprite(IClientRenderable *renderable, float scale, float frame, int renderMode, int renderFx,
	const Color &colour, uint32 *pixelVisHandle)
{
	if (!renderable || !modelinfoclient)
		return false;
	const Vector origin = renderable->GetDrawOrigin();
	const QAngle angles = renderable->GetDrawAngles();
	const EngineModel *model = renderable->GetModelPointer();
	// The extra data is read as sprite data, so the renderable's model has to be a sprite.
	auto *sprite = model ? static_cast<CSpriteModelData *>(modelinfoclient->GetModelExtraData(model)) : nullptr;
	if (!sprite)
		return false;

	Vector forward(1.0f, 0.0f, 0.0f), right(0.0f, -1.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
	GetSpriteAxes(sprite->QueryOrientation(), origin, angles, forward, right, up);
	// Read before a glow changes it, so that the renderer's blend can be put back after the draw.
	// Without a renderer, 1 leaves the fade to the glow alone.
	const float savedBlend = render ? render->GetBlend() : 1.0f;
	int red = colour.r(), green = colour.g(), blue = colour.b();
	// Glows fade with how much of them the view sees; the glow may also
	// grow the drawn scale with the distance.
	const bool glow = renderMode == 3 || renderMode == 9;
	if (glow)
	{
		PixelVisQueryParams params;
		params.m_vecPosition = origin;
		params.m_flProxySize = 2.0f;
		params.m_flProxyAspect = 1.0f;
		params.m_flFadeTime = 0.0625f;
		params.m_bSizeInScreenspace = false;
		// StandardGlowBlend gets the address of scale, so a scale it changes is the one drawn
		// below.
		const float blend =
			savedBlend * StandardGlowBlend(params, pixelVisHandle, renderMode, renderFx, colour.a(), &scale);
		// The negated test stops a NaN blend as well as zero. The renderer's blend is still
		// unchanged here, so there is nothing to restore.
		if (!(blend > 0.0f))
			return false;
		// Scaled and then truncated: red 255 at a blend of 0.5 is 127.5 and becomes 127.
		red = static_cast<int>(static_cast<float>(red) * blend);
		green = static_cast<int>(static_cast<float>(green) * blend);
		blue = static_cast<int>(static_cast<float>(blue) * blend);
		if (render)
			render->SetBlend(blend);
	}
	IClientUnknown *unknown = renderable->GetUnknownObject();
	DrawSpriteModel(unknown ? unknown->GetEntityObject() : nullptr, sprite, origin, scale, frame, renderMode, red,
		green, blue, colour.a(), forward, right, up, 1.0f);
	if (glow && render)
		render->SetBlend(savedBlend);
	return true;
}

IClientEntity *CClientTools::LocalPlayer()
{
	return C_BasePlayer::LocalPlayer();
}

bool CClientTools::LocalPlayerEyePosition(Vector &origin, QAngle &angles, float &fov)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	// On false the three outputs are left as they were.
	if (!player)
		return false;
	origin = player->GetEyePoint();
	angles = player->GetEyeOrientation();
	fov = player->CurrentFOV();
	return true;
}

unsigned short CClientTools::CreateShadow(uint32 entityHandle, int flags)
{
	// The number is a packed entity handle, not a tool handle from HandleForEntity.
	return ClientShadowMgr()->CreateShadow(CBaseHandle(entityHandle), flags);
}

void CClientTools::DestroyShadow(unsigned short shadow)
{
	ClientShadowMgr()->DestroyShadow(shadow);
}

void CClientTools::UpdateShadow(unsigned short shadow, bool force)
{
	ClientShadowMgr()->UpdateProjectedTexture(shadow, force);
}

void CClientTools::MarkShadowDirty(unsigned short shadow)
{
	ClientShadowMgr()->MarkRenderToTextureShadowDirty(shadow);
}

void CClientTools::TriggerTempEntity(KeyValues *message)
{
	g_pTempEntsSystem->TriggerTempEntity(message);
}

int CClientTools::OwningWeaponIndex(int entityIndex)
{
	auto *viewModel = dynamic_cast<C_BaseViewModel *>(cl_entitylist->GetEntityAtIndex(entityIndex));
	C_BaseCombatWeapon *weapon = viewModel ? viewModel->Weapon() : nullptr;
	// An entity that isn't a view model, or a view model without a weapon, gives -1, since 0 is a
	// valid entity index.
	return weapon ? weapon->GetEntityIndex() : -1;
}

int CClientTools::EntityIndexOf(IClientEntity *entity)
{
	// Null gives 0, which is also the world's index.
	return entity ? entity->GetEntityIndex() : 0;
}

int CClientTools::FindGlobalFlexController(const char *name)
{
	return RegisterGlobalFlexController(name);
}

const char *CClientTools::GlobalFlexControllerNameOf(int index)
{
	return GlobalFlexControllerName(index);
}

IClientEntity *CClientTools::OwnerEntityOf(IClientEntity *clientEntity)
{
	C_BaseEntity *entity = ToolEntityOf(clientEntity);
	return entity ? entity->OwnerEntity() : nullptr;
}

bool CClientTools::IsPlayer(IClientEntity *entity)
{
	return dynamic_cast<C_BasePlayer *>(ToolEntityOf(entity)) != nullptr;
}

bool CClientTools::IsCombatCharacter(IClientEntity *entity)
{
	return dynamic_cast<C_BaseCombatCharacter *>(ToolEntityOf(entity)) != nullptr;
}

bool CClientTools::IsNPC(IClientEntity *clientEntity)
{
	C_BaseEntity *entity = ToolEntityOf(clientEntity);
	return entity && entity->IsNonPlayerCharacter();
}

Vector CClientTools::AbsOriginOf(ToolHandle_t handle)
{
	C_BaseEntity *entity = EntityOfHandle(handle);
	// A handle that finds no entity gives the zero vector, which is also a real position, so the
	// result alone can't tell the two apart.
	return entity ? entity->GetAbsoluteOrigin() : Vector(0, 0, 0);
}

QAngle CClientTools::AbsAnglesOf(ToolHandle_t handle)
{
	C_BaseEntity *entity = EntityOfHandle(handle);
	return entity ? entity->GetAbsoluteAngles() : QAngle(0, 0, 0);
}

void CClientTools::EntityCreated(C_BaseEntity *entity)
{
	// Outside a recording no message is posted and no handle is issued here; the entity gets one
	// when HandleForEntity is first called for it.
	if (!m_bRecording || !entity)
		return;
	KeyValues *message = new KeyValues("created");
	message->WritePointer("entity", entity);
	message->WriteInt("index", entity->GetEntityIndex());
	message->WriteInt("client", 1);
	message->WriteString("classname", entity->GetClassname());
	ToolFrameworkClient_PostMessage(static_cast<int>(HandleForEntity(entity)), message);
	// The message still belongs to this method after posting, so a receiver must not keep the
	// pointer.
	message->Destroy();
}

void CClientTools::EntityDeleted(C_BaseEntity *entity)
{
	// An entity without a handle has nothing to clear, and its deletion isn't posted even while
	// recording.
	if (!entity || entity->m_ToolHandle == 0)
		return;
	const ToolHandle_t handle = entity->m_ToolHandle;
	entity->m_ToolHandle = 0;
	const unsigned short i = m_HandleMap.Find(handle);
	if (i == m_HandleMap.InvalidIndex())
		return;
	if (m_bRecording)
	{
		// Posted before the map entry goes, so IsKnownHandle still answers true for the handle
		// while the message is handled.
		KeyValues *message = new KeyValues("deleted");
		ToolFrameworkClient_PostMessage(static_cast<int>(handle), message);
		message->Destroy();
	}
	m_HandleMap.RemoveAt(i);
	m_Handles.FindAndRemove(handle);
}
