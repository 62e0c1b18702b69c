#include "client/animation/baseanimatingoverlay.h"

#include <cstddef>
#include <cstring>

#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// The received length: new records are zero, at most MAX_OVERLAYS.
void ResizeOverlays(void *object, int fieldOffset, int length)
{
	C_BaseAnimatingOverlay *entity = static_cast<C_BaseAnimatingOverlay *>(object);
	if (length < 0)
		length = 0;
	if (length > MAX_OVERLAYS)
		length = MAX_OVERLAYS;
	const int old = entity->m_AnimOverlay.Count();
	entity->m_AnimOverlay.SetCount(length);
	for (int i = old; i < length; ++i)
		memset(&entity->m_AnimOverlay[i], 0, sizeof(C_AnimationLayer));
}

// Room for every record the server may send, the spare ones zero.
void OverlayCapacity(void *object, int fieldOffset, int maxCount)
{
	C_BaseAnimatingOverlay *entity = static_cast<C_BaseAnimatingOverlay *>(object);
	entity->m_AnimOverlay.EnsureCapacity(MAX_OVERLAYS);
}

#define LAYER_OFFSET(field) static_cast<int>(offsetof(C_AnimationLayer, field))

ReceiveProp s_LayerProps[6];
ReceivePropTable s_LayerTable;
ReceiveProp s_OverlayVarsProps[2];
ReceivePropTable s_OverlayVarsTable;
ReceiveProp s_OverlayProps[3];
ReceivePropTable s_OverlayTable;

struct OverlayTables
{
	OverlayTables()
	{
		MakeReceivePropInteger(s_LayerProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropInteger(s_LayerProps[1], "m_nSequence", LAYER_OFFSET(m_nSequence), 4);
		MakeReceivePropFloat(s_LayerProps[2], "m_flCycle", LAYER_OFFSET(m_flCycle), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(s_LayerProps[3], "m_flPrevCycle", LAYER_OFFSET(m_flPrevCycle), 4, 0,
			ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(s_LayerProps[4], "m_flWeight", LAYER_OFFSET(m_flWeight), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(s_LayerProps[5], "m_nOrder", LAYER_OFFSET(m_nOrder), 4);
		s_LayerTable.Setup(s_LayerProps + 1, 5, "DT_Animationlayer");

		MakeReceivePropInteger(s_OverlayVarsProps[0], "should_never_see_this", 0, 4);
		ReceiveProp element;
		MakeReceivePropTable(element, "m_AnimOverlay", 0, 0, &s_LayerTable);
		MakeReceivePropGrowableVector(s_OverlayVarsProps[1], "m_AnimOverlay",
			static_cast<int>(offsetof(C_BaseAnimatingOverlay, m_AnimOverlay)), sizeof(C_AnimationLayer),
			ResizeOverlays, OverlayCapacity, MAX_OVERLAYS, element);
		s_OverlayVarsTable.Setup(s_OverlayVarsProps + 1, 1, "DT_OverlayVars");

		MakeReceivePropInteger(s_OverlayProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_OverlayProps[1], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		MakeReceivePropTable(s_OverlayProps[2], "overlay_vars", 0, 0, &s_OverlayVarsTable);
		s_OverlayTable.Setup(s_OverlayProps + 1, 2, "DT_BaseAnimatingOverlay");
	}
} s_OverlayTables;

CClientClassRecord s_OverlayClass("CBaseAnimatingOverlay", C_BaseAnimatingOverlay::CreateNetworked, nullptr,
	&s_OverlayTable);
} // namespace

BEGIN_PREDICTION_DESC(C_BaseAnimatingOverlay)
END_PREDICTION_DESC()

ReceivePropTable *C_BaseAnimatingOverlay::GetReceiveTable()
{
	return &s_OverlayTable;
}

CClientClassRecord *C_BaseAnimatingOverlay::GetNetworkClass()
{
	return &s_OverlayClass;
}

IClientNetworkable *C_BaseAnimatingOverlay::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseAnimatingOverlay *entity = new C_BaseAnimatingOverlay;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}
