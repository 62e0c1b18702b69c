/*
 * Receives a light glow entity from the server and feeds its values to the overlay that draws it.
 * Static objects build the receive table and class record at start-up; after that, network updates
 * copy the received fields into the overlay, and a per-frame step keeps its drawing position
 * current. The overlay then works out its own size and colour from the view position when asked.
 * Settings are copied once at creation, while colour, position and direction are refreshed by
 * later updates.
 */
#include "client/world/lightglow.h"

#include <algorithm>
#include <cstddef>

#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/view/viewrender.h"
#include "game/clientclass.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define GLOW_OFFSET(field) static_cast<int>(offsetof(C_LightGlow, field))

// "HDRColorScale" has no field: its value is the overlay's HDR scale.
void ReceiveLightGlowHDRColorScale(const ReceiveProxyData *data, void *object, void *)
{
	static_cast<C_LightGlow *>(object)->m_Glow.m_flHDRColorScale = data->m_Value.m_Float;
}

// The table carries the few base fields it needs itself.
ReceiveProp s_LightGlowProps[13];
ReceivePropTable s_LightGlowTable;

// Fills the table from its constructor, during static initialisation. The array size has to match
// the number of entries made here, and n counts them so that Setup gets the right length.
struct LightGlowTables
{
	LightGlowTables()
	{
		ReceiveProp *p = s_LightGlowProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropIntegerWithProxy(p[n++], "m_clrRender", GLOW_OFFSET(m_clrRender), 4, ReceiveProxyColour32);
		MakeReceivePropIntegerDefault(p[n++], "m_nHorizontalSize", GLOW_OFFSET(m_nHorizontalSize), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nVerticalSize", GLOW_OFFSET(m_nVerticalSize), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nMinDist", GLOW_OFFSET(m_nMinDist), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nMaxDist", GLOW_OFFSET(m_nMaxDist), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nOuterMaxDist", GLOW_OFFSET(m_nOuterMaxDist), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_spawnflags", GLOW_OFFSET(m_spawnflags), 4);
		MakeReceivePropVector(p[n++], "m_vecOrigin", GLOW_OFFSET(m_vecNetworkOrigin), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_angRotation", GLOW_OFFSET(m_angNetworkAngles), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerWithProxy(p[n++], "moveparent", GLOW_OFFSET(m_hNetworkMoveParent), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropFloatDefault(p[n++], "m_flGlowProxySize", GLOW_OFFSET(m_flGlowProxySize), 4);
		MakeReceivePropFloat(p[n++], "HDRColorScale", 0, 4, 0, ReceiveLightGlowHDRColorScale);
		// The first entry is a placeholder and is left out: 13 are made and 12 are handed over,
		// starting at the second.
		s_LightGlowTable.Setup(p + 1, n - 1, "DT_LightGlow");
	}
} s_LightGlowTables;

CClientClassRecord s_LightGlowClass("CLightGlow", CreateNetworkedEntityOf<C_LightGlow>, nullptr, &s_LightGlowTable);

// Unpacks red from the lowest byte, then green and blue, scaled to 0..1; the top byte is ignored.
// For example 0x000080FF becomes about (1, 0.5, 0).
Vector RenderColour(uint32 colour)
{
	return Vector(static_cast<float>(colour & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
			   static_cast<float>((colour >> 16) & 0xFF))
		* (1.0f / 255.0f);
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_LightGlow, s_LightGlowClass, s_LightGlowTable)

C_LightGlow::C_LightGlow() = default;

void C_LightGlow::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	m_Glow.m_vPos = GetAbsoluteOrigin();
	// Sizes, distances, the proxy radius and the one-sided flag reach the overlay here alone. A
	// later change to those fields updates the entity but not what is drawn.
	if (updateType == DATA_UPDATE_CREATED)
	{
		m_Glow.m_nSprites = 1;
		m_Glow.m_Sprites[0].m_vColor = RenderColour(m_clrRender);
		m_Glow.m_Sprites[0].m_flHorzSize = static_cast<float>(m_nHorizontalSize);
		m_Glow.m_Sprites[0].m_flVertSize = static_cast<float>(m_nVerticalSize);
		// Kept apart from m_vPos, which moves with the entity: the fade distance and the one-sided
		// test go on using this point.
		m_Glow.m_vecOrigin = GetAbsoluteOrigin();
		m_Glow.m_nMinDist = m_nMinDist;
		m_Glow.m_nMaxDist = m_nMaxDist;
		m_Glow.m_nOuterMaxDist = m_nOuterMaxDist;
		m_Glow.m_flProxyRadius = m_flGlowProxySize;
		if (m_spawnflags & 1)
			m_Glow.m_bOneSided = true;
		m_Glow.TurnOn();
	}
	else if (updateType == DATA_UPDATE_DATATABLE_CHANGED)
	{
		m_Glow.m_Sprites[0].m_vColor = RenderColour(m_clrRender);
	}
	// Refreshed on each update, whatever its type, since the one-sided test compares this
	// direction with the one towards the view.
	Vector forward;
	AnglesToForward(GetAbsoluteAngles(), forward);
	VectorNormalize(forward);
	m_Glow.m_vecDirection = forward;
}

void C_LightGlow::NotifyTransmitState(int state)
{
	C_BaseEntity::NotifyTransmitState(state);
	if (state == SHOULDTRANSMIT_START)
		m_Glow.TurnOn();
	else if (state == SHOULDTRANSMIT_END)
		m_Glow.TurnOff();
}

void C_LightGlow::SimulateFrame()
{
	C_BaseEntity::SimulateFrame();
	// A parented glow follows its parent.
	m_Glow.m_vPos = GetAbsoluteOrigin();
}

void C_LightGlowOverlay::ComputeSpriteLook(float /*dot*/, int sprite, float &horzSize, float &vertSize,
	Vector &color)
{
	// The index is clamped so that a bad one reads an existing sprite instead of running past the
	// array.
	const GlowSprite &glow = m_Sprites[std::clamp(sprite, 0, MAX_SPRITES - 1)];
	horzSize = glow.m_flHorzSize;
	vertSize = glow.m_flVertSize;
	// VectorNormalize returns the length from before scaling, so one call gives both the distance
	// and the unit direction for the facing test.
	Vector toView = ActiveViewOrigin() - m_vecOrigin;
	const float distance = VectorNormalize(toView);
	// The sizes are already written by now, so this early return leaves no output unset. A view
	// exactly side on, with a product of 0, still sees the glow.
	if (m_bOneSided && DotProduct(toView, m_vecDirection) < 0.0f)
	{
		color.Init(0.0f, 0.0f, 0.0f);
		return;
	}
	const float maxDist = static_cast<float>(m_nMaxDist);
	float fade;
	// Beyond the maximum the glow fades out again. With a maximum of 500 and an outer maximum of
	// 1000, a distance of 750 gives 0.5, and 1000 or more gives 0. The first test also keeps the
	// divisor above zero.
	if (m_nOuterMaxDist > m_nMaxDist && distance > maxDist)
	{
		fade = 1.0f - std::clamp((distance - maxDist) / (static_cast<float>(m_nOuterMaxDist) - maxDist), 0.0f, 1.0f);
	}
	else if (m_nMaxDist != m_nMinDist)
	{
		// With a minimum of 100 and a maximum of 500, a distance of 300 gives 0.5. Without a
		// larger outer maximum this branch also serves distances past the maximum, where the clamp
		// holds the fade at 1.
		fade = std::clamp((distance - static_cast<float>(m_nMinDist)) / (maxDist - static_cast<float>(m_nMinDist)),
			0.0f, 1.0f);
	}
	else
	{
		// No fade band: full colour from the distance on, black nearer.
		fade = distance >= maxDist ? 1.0f : 0.0f;
	}
	color = glow.m_vColor * fade;
}
