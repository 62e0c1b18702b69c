// C_BaseEntity: the leaf-system and shadow reports, and the debug-box
// console commands.
#include <cstdlib>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "engine/ivphysics.h"
#include "tier1/convar.h"

void C_BaseEntity::NotifyRenderableChanged()
{
	if (m_hRender != INVALID_LIST_HANDLE)
		ClientLeafSystem()->RenderableChanged(m_hRender);
}

void C_BaseEntity::QueueShadowUpdate()
{
	ClientShadowMgr()->QueueShadowUpdate(this, 0.0f);
}

void C_BaseEntity::MarkTextureShadowDirty()
{
	if (m_ShadowHandle != INVALID_LIST_HANDLE)
		ClientShadowMgr()->MarkTextureShadowDirty(m_ShadowHandle);
}

void C_BaseEntity::RecheckPhysicsCollisionFilter()
{
	if (m_pPhysicsObject)
		m_pPhysicsObject->RecheckCollisionFilter();
}

// The entity the box commands act on: the one whose index the argument
// gives, or, with no argument or -1, the entity under the crosshair (none
// until the client has a local player to trace from).
C_BaseEntity *DebugBoxCommandTarget(const char *argument)
{
	if (!argument || !argument[0])
		return nullptr;
	const int index = atoi(argument);
	if (index == -1 || !cl_entitylist)
		return nullptr;
	return cl_entitylist->GetEntityAtIndex(index);
}

namespace
{
void ToggleDebugBoxOfCommandTarget(int bit)
{
	const char *argument = engine && engine->Cmd_Argc() > 1 ? engine->Cmd_Argv(1) : "";
	if (C_BaseEntity *entity = DebugBoxCommandTarget(argument))
		entity->ToggleDebugBox(bit);
}

void EntBoundingBoxCommand()
{
	ToggleDebugBoxOfCommandTarget(DEBUG_BBOX_BOUNDING);
}

void EntAbsoluteBoxCommand()
{
	ToggleDebugBoxOfCommandTarget(DEBUG_BBOX_ABSOLUTE);
}

void EntRenderBoxCommand()
{
	ToggleDebugBoxOfCommandTarget(DEBUG_BBOX_RENDER);
}

ConCommand cl_ent_bbox("cl_ent_bbox", EntBoundingBoxCommand,
	"Displays the client's bounding box for the entity under the crosshair.", FCVAR_CHEAT);
ConCommand cl_ent_absbox("cl_ent_absbox", EntAbsoluteBoxCommand,
	"Displays the client's absbox for the entity under the crosshair.", FCVAR_CHEAT);
ConCommand cl_ent_rbox("cl_ent_rbox", EntRenderBoxCommand,
	"Displays the client's render box for the entity under the crosshair.", FCVAR_CHEAT);
} // namespace
