/*
 * Receives the strider's network state and draws its cannon, muzzle flash and blood. Entity
 * messages start, advance and stop the cannon effect, while each data update copies the networked
 * hit position into an active effect as its target. DrawModelNow then moves the effect's clock,
 * samples every curve at that time and draws the layers whose curves are active. Separately, the
 * strider's think rebuilds its render bounds from the hitboxes, and the networked leg targets feed
 * the inverse kinematics goals. The two named effects are registered at load and need no strider
 * object.
 */
#include "client/world/strider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/clienteffects.h"
#include "client/effects/emitterkinds.h"
#include "client/effects/simpleemitter.h"
#include "client/effects/trailparticles.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/viewrender.h"
#include "client/world/meshbuilder.h"
#include "client/world/refracttexture.h"
#include "engine/iefx.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialvar.h"
#include "engine/imesh.h"
#include "engine/studio.h"
#include "game/clientclass.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/gametime.h"
#include "tier1/bitbuf.h"
#include "tier1/geometry.h"
#include "tier1/appsystems.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// ---------------------------------------------------------------------------
// Curves.

void KeyframeCurve::AddKey(float time, float value, int easing)
{
	// Keeps the keys sorted by time, as Evaluate requires. A key with the time of an existing one
	// goes after it, so the order of the AddKey calls decides which of the two ends the earlier
	// segment and which begins the next.
	int at = 0;
	while (at < m_Keys.Count() && m_Keys[at].m_flTime <= time)
		++at;
	m_Keys.InsertAt(at, Key{value, time, easing});
}

bool KeyframeCurve::Evaluate(float time, float &value) const
{
	value = 0.0f;
	int later = 0;
	while (later < m_Keys.Count() && m_Keys[later].m_flTime <= time)
		++later;
	// A curve is active from its first key up to, but not including, its last. Outside that range,
	// and for a curve without keys, the value stays 0 and the result is false, so callers may read
	// the value without checking the result.
	if (later == 0 || later == m_Keys.Count())
		return false;
	const Key &a = m_Keys[later - 1];
	const Key &b = m_Keys[later];
	const float span = b.m_flTime - a.m_flTime;
	float f = span > 0.0f ? (time - a.m_flTime) / span : 1.0f;
	// The easing of the later key shapes the segment leading up to it; the first key's easing is
	// never used. Curve 0 at 0.625 s is halfway to its key at 1.25 s, and EASE_SQUARE turns 0.5
	// into 0.25.
	switch (b.m_nEasing)
	{
	case EASE_SMOOTH:
		f = 3.0f * f * f - 2.0f * f * f * f;
		break;
	case EASE_SQUARE:
		f = f * f;
		break;
	case EASE_SQRT:
		f = std::sqrt(f);
		break;
	default:
		break;
	}
	value = f * b.m_flValue + (1.0f - f) * a.m_flValue;
	return true;
}

namespace
{
using E = KeyframeCurve;

// The timeline of the cannon effect, in seconds of effect time: charging runs up to 1.25 and
// firing follows. Evaluate's true or false is used as much as the value, because a curve's first
// and last keys decide when DrawModelNow draws the layer. Moving an end key therefore moves the
// layer's start or end as well.
struct StriderCurves
{
	KeyframeCurve m_Curves[STRIDERFX_CURVE_COUNT];
	StriderCurves()
	{
		KeyframeCurve *c = m_Curves;
		// 0 pinch refraction strength
		c[0].AddKey(0.0f, 0.0f);
		c[0].AddKey(1.25f, 1.0f, E::EASE_SQUARE);
		// The second key at 1.25 has the same value, so there is no jump; it ends the squared rise
		// and starts a linear drop to 1.3.
		c[0].AddKey(1.25f, 1.0f);
		c[0].AddKey(1.3f, 0.0f);
		// 1 flash alpha
		c[1].AddKey(0.0f, 0.0f);
		c[1].AddKey(0.5f, 1.0f, E::EASE_SMOOTH);
		c[1].AddKey(1.0f, 1.0f);
		c[1].AddKey(1.25f, 0.0f, E::EASE_SMOOTH);
		c[1].AddKey(2.0f, 0.0f, E::EASE_SMOOTH);
		// 2 flash brightness
		c[2].AddKey(0.0f, 0.0f);
		c[2].AddKey(0.5f, 0.0f);
		c[2].AddKey(1.25f, 1.0f, E::EASE_SQUARE);
		c[2].AddKey(1.5f, 1.0f);
		c[2].AddKey(2.0f, 0.0f, E::EASE_SMOOTH);
		// 3 flash size
		c[3].AddKey(0.0f, 0.0f);
		c[3].AddKey(1.0f, 1.0f);
		c[3].AddKey(2.0f, 1.0f);
		// 4 bulge size
		c[4].AddKey(1.3f, 0.5f);
		c[4].AddKey(2.0f, 2.0f, E::EASE_SQRT);
		// 5 bulge refraction strength
		c[5].AddKey(1.3f, 1.0f);
		c[5].AddKey(2.0f, 0.0f);
		// 6 charge laser brightness
		c[6].AddKey(0.0f, 0.0f);
		c[6].AddKey(1.25f, 1.0f, E::EASE_SQUARE);
		c[6].AddKey(1.5f, 0.0f, E::EASE_SMOOTH);
		// 7 charge laser window
		c[7].AddKey(0.0f, 0.0f);
		c[7].AddKey(0.5f, 1.0f, E::EASE_SQUARE);
		c[7].AddKey(1.25f, 1.0f);
		c[7].AddKey(1.5f, 2.0f, E::EASE_SQRT);
		// 8 laser width, beam brightness
		c[8].AddKey(1.25f, 0.0f);
		c[8].AddKey(1.5f, 1.0f, E::EASE_SMOOTH);
		c[8].AddKey(1.75f, 1.0f);
		c[8].AddKey(2.1f, 0.0f, E::EASE_SMOOTH);
		// 9 beam width
		c[9].AddKey(1.25f, 1.0f);
		c[9].AddKey(2.1f, 1.0f);
		// 10 muzzle glow
		c[10].AddKey(1.0f, 0.0f);
		c[10].AddKey(1.25f, 1.0f, E::EASE_SMOOTH);
		c[10].AddKey(3.0f, 1.0f);
		// 3.5 is the latest key of all the curves, so nothing is active after it and the effect
		// can end at its limit of 4.
		c[10].AddKey(3.5f, 0.0f, E::EASE_SMOOTH);
		// 11 beam start travel
		c[11].AddKey(1.25f, 1.0f);
		c[11].AddKey(1.5f, 0.0f, E::EASE_SMOOTH);
		c[11].AddKey(2.1f, 0.0f);
	}
};

// Built on the first call, so a caller running during static initialisation still gets finished
// curves.
StriderCurves &Curves()
{
	static StriderCurves s_Curves;
	return s_Curves;
}
// Built at load like the other tables.
const StriderCurves &s_CurvesAtLoad = Curves();

constexpr float kChargeLimit = 1.25f;
constexpr float kFireLimit = 4.0f;

IMaterial *EffectMaterial(const char *name)
{
	return g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial(name, "ClientEffect textures", true, nullptr)
							 : nullptr;
}

void SetRefractAmount(IMaterial *material, float amount)
{
	if (!material)
		return;
	// A material without this variable is left as it is.
	bool found = false;
	if (IMaterialVar *var = material->FindVar("$refractamount", &found, false); var && found)
		var->SetFloatValue(amount);
}

void BindMaterial(IMaterial *material)
{
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->Bind(material);
}

unsigned char Byte(float value)
{
	// Clamping comes first because converting a float outside the target's range is undefined in
	// C++; 300 becomes 255.
	return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
}

void GreyColour(float scale, unsigned char alpha, unsigned char out[4])
{
	out[0] = out[1] = out[2] = Byte(255.0f * scale);
	out[3] = alpha;
}

// ---------------------------------------------------------------------------
// Network class.

ReceiveProp s_StriderProps[10];
ReceivePropTable s_StriderTable;

struct StriderTables
{
	StriderTables()
	{
		ReceiveProp *p = s_StriderProps;
		int n = 0;
		// A placeholder: the table is set up from p + 1 with n - 1 entries, which leaves the base
		// class, the hit position and the six targets.
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_AI_BaseNPC::GetReceiveTable());
		MakeReceivePropVector(p[n++], "m_vecHitPos", static_cast<int>(offsetof(C_Strider, m_vecHitPos)), 12, 0,
			ReceiveProxy_VectorToVector);
		static const char *const kTargets[6] = {"m_vecIKTarget[0]", "m_vecIKTarget[1]", "m_vecIKTarget[2]",
			"m_vecIKTarget[3]", "m_vecIKTarget[4]", "m_vecIKTarget[5]"};
		for (int i = 0; i < 6; ++i)
		{
			// Every array element is a property of its own, placed i vectors past the start of the
			// array.
			MakeReceivePropVector(p[n++], kTargets[i],
				static_cast<int>(offsetof(C_Strider, m_vecIKTarget) + sizeof(Vector) * i), 12, 0,
				ReceiveProxy_VectorToVector);
		}
		s_StriderTable.Setup(p + 1, n - 1, "DT_NPC_Strider");
	}
} s_StriderTables;

CClientClassRecord s_StriderClass("CNPC_Strider", CreateNetworkedEntityOf<C_Strider>, nullptr, &s_StriderTable);

void StriderMuzzleFlashCallback(const CEffectParams &data)
{
	FX_StriderMuzzleFlash(data.m_hEntity, data.m_nAttachmentIndex);
}

void StriderBloodCallback(const CEffectParams &data)
{
	FX_StriderBlood(data.m_vOrigin, data.m_vNormal, data.m_flScale);
}

ClientEffectRegistration s_StriderMuzzleFlashEffect("StriderMuzzleFlash", StriderMuzzleFlashCallback);
ClientEffectRegistration s_StriderBloodEffect("StriderBlood", StriderBloodCallback);
} // namespace

const KeyframeCurve &StriderEffectCurve(int index)
{
	// An index outside the table gives the nearest curve: -1 gives curve 0.
	return Curves().m_Curves[std::clamp(index, 0, STRIDERFX_CURVE_COUNT - 1)];
}

DEFINE_CLASS_RECORD_ACCESSORS(C_Strider, s_StriderClass, s_StriderTable)

// ---------------------------------------------------------------------------
// The camera-facing quad.

void DrawSpriteQuad(const Vector &centre, float width, float height, const unsigned char colour[4])
{
	if (!g_pActiveMaterialSystem)
		return;
	// Points from the quad to the eye. It serves as the facing direction, and the side vectors are
	// built perpendicular to it.
	Vector d = ActiveViewOrigin() - centre;
	Vector right, up;
	// With the eye practically at the centre there is no direction to face, so fixed axes are used
	// and the normal stays zero.
	if (d.Length() < 0.001f)
	{
		right.Init(1.0f, 0.0f, 0.0f);
		up.Init(0.0f, 1.0f, 0.0f);
		d.Init(0.0f, 0.0f, 0.0f);
	}
	else
	{
		VectorNormalize(d);
		VectorCrossProduct(ActiveViewUp(), d, right);
		// The cross product vanishes when the view's up is parallel to d. The view's right then
		// supplies up first, and right follows from it.
		if (right.Length() < 0.001f)
		{
			VectorCrossProduct(d, ActiveViewRight(), up);
			VectorNormalize(up);
			VectorCrossProduct(up, d, right);
		}
		else
		{
			VectorNormalize(right);
			// Both inputs are unit length and perpendicular, so the result needs no normalising.
			VectorCrossProduct(d, right, up);
		}
	}
	const Vector halfUp = up * (height * 0.5f);
	const Vector halfRight = right * (width * 0.5f);
	const struct
	{
		Vector m_Position;
		float m_U, m_V;
	} corners[4] = {{centre - halfUp - halfRight, 0.0f, 1.0f}, {centre + halfUp - halfRight, 0.0f, 0.0f},
		{centre + halfUp + halfRight, 1.0f, 0.0f}, {centre - halfUp + halfRight, 1.0f, 1.0f}};
	IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh();
	if (!mesh)
		return;
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
	for (const auto &corner : corners)
	{
		builder.SetPosition(corner.m_Position);
		builder.SetColor4ub(colour[0], colour[1], colour[2], colour[3]);
		builder.SetTexCoord2f(0, corner.m_U, corner.m_V);
		builder.SetTangentS(-right);
		builder.SetTangentT(-up);
		builder.SetNormal(-d);
		builder.NextVertex();
	}
	builder.FinishMesh(true);
}

// ---------------------------------------------------------------------------
// The cannon effect.

C_StriderFX::~C_StriderFX() = default;

void C_StriderFX::EffectInit(int entityIndex, int attachment)
{
	// Drops the end time of an earlier run; until SetEffectTimeLimit sets a new one, the effect
	// advances by frame time. A limit must therefore be set after this call.
	m_flEndClockTime = 0.0f;
	C_EnvelopeFX::EffectInit(entityIndex, attachment);
}

void C_StriderFX::EffectShutdown()
{
	m_flEndClockTime = 0.0f;
	C_EnvelopeFX::EffectShutdown();
}

// Converts the limit into a clock time at which the effect reaches it. It reads the elapsed time,
// so that has to be set first: elapsed 1.25 with limit 4 ends 2.75 s from now.
void C_StriderFX::SetEffectTimeLimit(float limit)
{
	m_flEffectTimeLimit = limit;
	m_flEndClockTime = Now() + std::max(limit - m_flElapsedTime, 0.0f);
}

// Boxes the effect origin and the target, then makes the box relative to the origin, so it covers
// the whole beam and not just the muzzle.
void C_StriderFX::GetDrawBounds(Vector &mins, Vector &maxs)
{
	mins = m_vecEffectOrigin;
	maxs = m_vecEffectOrigin;
	AddPointToBounds(m_vecTargetPos, mins, maxs);
	mins = mins - m_vecEffectOrigin;
	maxs = maxs - m_vecEffectOrigin;
}

// With an end time set, the elapsed time is worked out from the clock instead of summed, so
// skipped frames do not slow the effect: limit 4, end 10 and now 8.5 give 4 - 1.5 = 2.5. Past the
// end it stays at the limit, which is how a charge waits at 1.25 until the fire message raises the
// limit.
void C_StriderFX::AdvanceEffectTime(float now, float frameTime)
{
	const float limit = m_flEffectTimeLimit;
	if (m_flEndClockTime > 0.0f && limit > 0.0f)
	{
		const float time = limit - std::max(m_flEndClockTime - now, 0.0f);
		// Time never runs backwards, and the beam start follows the muzzle only while time
		// advances.
		if (time > m_flElapsedTime)
		{
			m_flElapsedTime = time;
			m_vecBeamStart = m_vecEffectOrigin;
		}
		return;
	}
	m_flElapsedTime += frameTime;
	if (limit > 0.0f)
	{
		m_flElapsedTime = std::clamp(m_flElapsedTime, 0.0f, limit);
		m_vecBeamStart = m_vecEffectOrigin;
	}
}

int C_StriderFX::DrawModelNow(int)
{
	if (!m_bActive)
		return 0;
	const float now = Now();
	// m_nModelIndex is used as an entity index here and as the light's key below. If the entity or
	// its attachment cannot be found, the last origin is kept.
	if (C_BaseEntity *entity = cl_entitylist ? cl_entitylist->GetEntityAtIndex(m_nModelIndex) : nullptr)
	{
		QAngle angles;
		Vector origin;
		if (entity->GetAttachmentPlacement(m_nAttachment, origin, angles))
			m_vecEffectOrigin = origin;
	}
	// Must follow the origin update, since it copies the origin into the beam start, and precede
	// the curves, which are sampled at the new time.
	AdvanceEffectTime(now, gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);

	float v[STRIDERFX_CURVE_COUNT];
	bool a[STRIDERFX_CURVE_COUNT];
	bool any = false;
	for (int i = 0; i < STRIDERFX_CURVE_COUNT; ++i)
	{
		a[i] = StriderEffectCurve(i).Evaluate(m_flElapsedTime, v[i]);
		any = any || a[i];
	}

	PixelVisQueryParams glowParams;
	glowParams.m_vecPosition = m_vecEffectOrigin;
	glowParams.m_flProxySize = 4.0f;
	glowParams.m_flProxyAspect = 1.0f;
	glowParams.m_flFadeTime = 0.0625f;
	glowParams.m_bSizeInScreenspace = true;
	const float visible = QueryPixelVisibility(glowParams, &m_hGlowQuery);

	unsigned char colour[4];
	if (a[6] && a[7])
	{
		GreyColour(v[6], 255, colour);
		// Curve 8 is read without testing a[8], relying on Evaluate's 0 when inactive: the line
		// has no width until firing begins at 1.25.
		FX_DrawLineFade(m_vecBeamStart, m_vecTargetPos, 2.0f * v[8], EffectMaterial("sprites/bluelaser1"), colour,
			8.0f);
	}
	// The beam's tail runs down the beam to the target.
	const Vector travelling =
		a[11] ? m_vecTargetPos * (1.0f - v[11]) + m_vecBeamStart * v[11] : m_vecBeamStart;
	if (a[8] && a[9])
	{
		GreyColour(v[8], 255, colour);
		FX_DrawLineFade(travelling, m_vecTargetPos, 16.0f * v[9], EffectMaterial("effects/blueblacklargebeam"),
			colour, 8.0f);
	}
	bool copied = false;
	if (a[0] && !a[4] && visible > 0.0f)
	{
		// The refracting material needs a current copy of the view, so the copy comes before the
		// quad. Pinch and bulge exclude each other through a[4].
		CopyViewToRefractTexture();
		copied = true;
		IMaterial *pinch = EffectMaterial("effects/strider_pinch_dudv");
		SetRefractAmount(pinch, v[0] * visible * 0.075f);
		BindMaterial(pinch);
		GreyColour(1.0f, 255, colour);
		DrawSpriteQuad(m_vecEffectOrigin, 512.0f, 512.0f, colour);
	}
	if (a[1] && a[2] && a[3] && visible > 0.0f)
	{
		BindMaterial(EffectMaterial("effects/blueblackflash"));
		// Visibility dims the colour, while the alpha follows curve 1 alone.
		GreyColour(v[2] * visible, Byte(v[1] * 255.0f), colour);
		DrawSpriteQuad(m_vecEffectOrigin, 128.0f * v[3], 128.0f * v[3], colour);
	}
	PixelVisQueryParams bulgeParams = glowParams;
	bulgeParams.m_flProxyAspect = 0.001f;
	if (a[4])
	{
		bulgeParams.m_vecPosition = travelling;
		const float q = QueryPixelVisibility(bulgeParams, &m_hBulgeQuery);
		if (q > 0.0f)
		{
			if (!copied)
				CopyViewToRefractTexture();
			IMaterial *bulge = EffectMaterial("effects/strider_bulge_dudv");
			SetRefractAmount(bulge, v[5] * q);
			BindMaterial(bulge);
			GreyColour(1.0f, 255, colour);
			DrawSpriteQuad(travelling, 256.0f * v[4], 256.0f * v[4], colour);
		}
	}
	else
	{
		// Kept current for when the bulge shows.
		bulgeParams.m_vecPosition = m_vecBeamStart;
		QueryPixelVisibility(bulgeParams, &m_hBulgeQuery);
	}
	if (a[10] && visible > 0.0f)
	{
		BindMaterial(EffectMaterial("effects/blueblackflash"));
		GreyColour(v[10] * visible, 255, colour);
		DrawSpriteQuad(m_vecEffectOrigin, 64.0f, 64.0f, colour);
		// The key is the entity's index, so each frame asks for the light under the same key. It
		// lives only 0.001 s past the draw and goes out as soon as the drawing stops.
		if (DynamicLight *light = effects ? effects->AllocateDynamicLight(m_nModelIndex) : nullptr)
		{
			light->m_vecOrigin = m_vecEffectOrigin;
			light->m_flRadius = 128.0f * v[10] * visible;
			light->m_Red = 40;
			light->m_Green = 60;
			light->m_Blue = 255;
			light->m_Exponent = 5;
			light->m_flDie = now + 0.001f;
		}
	}
	// Both conditions are needed: a held charge stays at 1.25 and never reaches 4, and between
	// charge and fire a moment without an active curve must not end the effect.
	if (m_flElapsedTime >= kFireLimit && !any)
		EffectShutdown();
	return 1;
}

// ---------------------------------------------------------------------------
// The strider.

C_Strider::C_Strider()
{
	for (Vector &target : m_vecIKTarget)
		target.Init(0.0f, 0.0f, 0.0f);
	// Registers the hit position and the leg targets for interpolation, so they move smoothly
	// between network updates.
	ChangeInterpolationEntry(&m_vecHitPos, &m_iv_vecHitPos, LATCH_ANIMATION_VAR, true);
	ChangeInterpolationEntry(m_vecIKTarget, &m_iv_vecIKTarget, LATCH_ANIMATION_VAR, true);
}

C_Strider::~C_Strider()
{
	// The effect is a member, so it is shut down and updated while the strider still exists,
	// before the members are destroyed.
	m_StriderFX.EffectShutdown();
	m_StriderFX.Update();
}

void C_Strider::OnDataChanged(int updateType)
{
	if (updateType == DATA_UPDATE_CREATED)
	{
		// Computes the render bounds at once, so they exist before the first scheduled think.
		RunClientThink();
		ScheduleClientThink(-1293.0f);
	}
	BaseClass::OnDataChanged(updateType);
	m_StriderFX.Update();
	m_StriderFX.m_pOwner = this;
	// The beam's target comes from the networked hit position, not from the fire message, so it
	// keeps following while the effect is active.
	if (m_StriderFX.IsEffectActive())
		m_StriderFX.m_vecTargetPos = m_vecHitPos;
}

void C_Strider::ReceiveEntityMessage(int classID, CBitReader &message)
{
	// Messages addressed to another class go to the base class unread; only this class's messages
	// begin with the type byte below.
	if (!GetNetworkClass() || classID != GetNetworkClass()->m_ClassID)
	{
		BaseClass::ReceiveEntityMessage(classID, message);
		return;
	}
	const int type = message.ReadByte();
	Vector position;
	switch (type)
	{
	case 2: // charge
		message.ReadCoordVector(position);
		m_StriderFX.SetEffectOrigin(position);
		// EffectInit clears the end time, so the limit has to be set after it.
		m_StriderFX.EffectInit(EntityIndex(), FindAttachment("BigGun"));
		m_StriderFX.SetEffectTimeLimit(kChargeLimit);
		break;
	case 1: // fire
		message.ReadCoordVector(position);
		// Jumps to the start of the firing curves however far the charge had got. The limit comes
		// second because it is computed from the elapsed time.
		m_StriderFX.SetEffectTime(kChargeLimit);
		m_StriderFX.SetEffectTimeLimit(kFireLimit);
		break;
	case 3: // stop
		m_StriderFX.EffectShutdown();
		break;
	default:
		break;
	}
}

void C_Strider::RunClientThink()
{
	StudioModelHeader *model = StudioHeader();
	const int set = model ? HitboxSet() : -1;
	if (model && set >= 0 && model->HitboxCount(set) > 0)
	{
		Matrix3x4 bones[MAXSTUDIOBONES];
		// If the bones cannot be set up, the bounds of the previous think remain.
		if (SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_HITBOX, Now()))
		{
			Matrix3x4 worldToEntity;
			Matrix3x4 entityToWorld;
			AnglesOriginToMatrix3x4(GetAbsoluteAngles(), GetAbsoluteOrigin(), entityToWorld);
			InvertRigidMatrix3x4(entityToWorld, worldToEntity);
			// Starts with an inverted box, so the first point added sets both corners.
			m_vecRenderMins.Init(FLT_MAX, FLT_MAX, FLT_MAX);
			m_vecRenderMaxs.Init(-FLT_MAX, -FLT_MAX, -FLT_MAX);
			for (int i = 0; i < model->HitboxCount(set); ++i)
			{
				const StudioHitbox *hitbox = model->HitboxAt(i, set);
				// Skips a hitbox whose bone number does not fit the model, which would otherwise
				// index outside the bone array.
				if (!hitbox || hitbox->m_nBone < 0 || hitbox->m_nBone >= model->BoneCount())
					continue;
				Matrix3x4 hitboxToEntity;
				// The bone matrices are in world space; the inverse of the entity's own transform
				// brings each hitbox into entity space, the space in which the bounds are stored.
				ConcatMatrix3x4(worldToEntity, bones[hitbox->m_nBone], hitboxToEntity);
				Vector mins, maxs;
				TransformBoxByMatrix3x4(hitboxToEntity, hitbox->m_vecMins, hitbox->m_vecMaxs, mins, maxs);
				AddPointToBounds(mins, m_vecRenderMins, m_vecRenderMaxs);
				AddPointToBounds(maxs, m_vecRenderMins, m_vecRenderMaxs);
			}
		}
	}
	// The shadow is refreshed even when the bounds could not be rebuilt.
	if (CClientShadowMgr *shadows = ClientShadowMgr())
		shadows->UpdateProjectedTexture(GetShadowHandleValue(), false);
}

void C_Strider::GetDrawBounds(Vector &mins, Vector &maxs)
{
	mins = m_vecRenderMins;
	maxs = m_vecRenderMaxs;
}

void C_Strider::TraceIKTargets(float)
{
	if (!m_pIkState)
		return;
	// A model may have fewer goals than there are targets, so the count limits both the six leg
	// goals and goal 11, which gets the hit position.
	const int goals = m_pIkState->GoalCount();
	for (int i = 0; i < 6 && i < goals; ++i)
		m_pIkState->Goal(i).SetEstimatedPosition(m_vecIKTarget[i]);
	if (goals > 11)
		m_pIkState->Goal(11).SetEstimatedPosition(m_vecHitPos);
}

// ---------------------------------------------------------------------------
// Named effects.

void FX_StriderMuzzleFlash(int entityHandle, int attachment)
{
	const CBaseHandle handle(static_cast<uint32>(entityHandle));
	// -1 stands for no entity, and nothing is drawn without a valid attachment.
	C_BaseEntity *entity = entityHandle != -1 ? ResolveClientHandle(handle) : nullptr;
	Matrix3x4 transform;
	if (!entity || !entity->GetAttachmentMatrix(attachment, transform))
		return;
	EffectRefPtr<CLocalSpaceEmitter> emitter = CLocalSpaceEmitter::Create("MuzzleFlash_Strider", handle, attachment);
	if (!emitter)
		return;
	const float s = RandomFloat(3.0f, 4.0f);
	// Adds one particle in the attachment's space, fading from opaque to clear, and returns false
	// when no particle could be had, so the loops below stop asking.
	auto add = [&](const char *materialName, const Vector &position, const Vector &velocity, float dieTime,
				   float startSize, float endSize) {
		auto *p = static_cast<SimpleEmitterParticle *>(
			emitter->AddParticleAt(sizeof(SimpleEmitterParticle), emitter->FindMaterial(materialName), position));
		if (!p)
			return false;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = dieTime;
		p->m_vecVelocity = velocity;
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
		p->m_uchStartAlpha = 255;
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = Byte(startSize);
		p->m_uchEndSize = Byte(endSize);
		p->m_flRoll = static_cast<float>(RandomInt(0, 360));
		p->m_flRollDelta = 0.0f;
		p->m_iFlags = 0;
		return true;
	};
	char material[32];
	// Picks one of two materials at random. The name is written into the shared buffer and is
	// overwritten by the next call, so it must be used at once, as add does.
	auto combine = [&]() {
		std::snprintf(material, sizeof(material), "effects/combinemuzzle%d", RandomInt(1, 2));
		return material;
	};
	// Forward arm.
	const float speed = RandomFloat(400.0f, 600.0f);
	for (int k = 1; k <= 11; ++k)
	{
		// Sizes taper along the arm: with a random 7 and s = 3.5, k = 1 gives 29 and k = 11 gives
		// 2. All eleven share one speed, so the arm keeps its shape as it moves.
		const float size =
			std::trunc(RandomFloat(6.0f, 8.0f) * static_cast<float>(12 - k) / 9.0f * s);
		if (!add(combine(), Vector(2.0f * k * s, 0.0f, 0.0f), Vector(speed, 0.0f, 0.0f), 0.1f, size, size))
			break;
	}
	// Three side arms.
	const Vector arms[3] = {Vector(0, 1, -1), Vector(0, -1, -1), Vector(0, 0, 1)};
	for (const Vector &direction : arms)
	{
		const float armSpeed = RandomFloat(400.0f, 600.0f);
		for (int k = 1; k <= 7; ++k)
		{
			const float size = std::trunc(RandomFloat(2.0f, 4.0f) * static_cast<float>(8 - k) * 0.25f * s);
			if (!add(combine(), direction * (static_cast<float>(k) * s), direction * (armSpeed * 0.25f), 0.2f, size,
					size))
				break;
		}
	}
	// The core of the flash: it stays in place and shrinks to nothing, while the arm particles
	// keep their size.
	add("effects/strider_muzzle", Vector(0, 0, 0), Vector(0, 0, 0), RandomFloat(0.3f, 0.4f),
		RandomFloat(12.0f, 16.0f) * s, 0.0f);

	// The large offset keeps this light's key apart from the plain entity index that the cannon
	// glow uses, so the two do not take over each other's light.
	if (DynamicLight *light = effects ? effects->AllocateDynamicLight(entity->EntityIndex() + 0x40000000) : nullptr)
	{
		// Column 3 of the attachment matrix is its position.
		Matrix3x4ColumnToVector(transform, 3, light->m_vecOrigin);
		light->m_Red = 64;
		light->m_Green = 128;
		light->m_Blue = 255;
		light->m_Exponent = 5;
		light->m_flRadius = static_cast<float>(RandomInt(100, 150));
		light->m_flDecay = light->m_flRadius * 20.0f;
		light->m_flDie = Now() + 0.1f;
	}
}

void FX_StriderBlood(const Vector &origin, const Vector &normal, float scale)
{
	// Spread, speed and streak size all grow with k: scale 8 gives k = 1, a spread of 16 units
	// each way and speeds factored from 512 to 2048.
	const float k = scale / 8.0f;
	EffectRefPtr<CTrailParticles> emitter = CTrailParticles::Create("splash");
	if (!emitter)
		return;
	emitter->SetSortPosition(origin);
	emitter->SetGravity(800.0f);
	emitter->SetFlags(TRAIL_DAMPEN);
	emitter->SetVelocityDampen(2.0f);
	const ParticleMaterialHandle material = emitter->FindMaterial("effects/slime1");
	for (int i = 0; i < 64; ++i)
	{
		const Vector position =
			origin + Vector(RandomFloat(-16.0f, 16.0f) * k, RandomFloat(-16.0f, 16.0f) * k, 0.0f);
		auto *p = static_cast<TrailEmitterParticle *>(
			emitter->AddParticleAt(sizeof(TrailEmitterParticle), material, position));
		if (!p)
			break;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = 1.0f;
		// The sum is not normalised, so the random part varies the speed as well as the direction.
		const Vector direction =
			normal + Vector(RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f));
		p->m_vecVelocity = direction * RandomFloat(512.0f * k, 2048.0f * k);
		p->m_vecVelocity.z += RandomFloat(8.0f, 32.0f) * k;
		p->m_flLength = RandomFloat(12.0f, 16.0f) * k;
		p->m_flWidth = RandomFloat(0.05f, 0.1f) * k;
		const float brightness = RandomFloat(0.5f, 2.0f);
		RandomInt(0, 2); // one of three colours, all white
		// The range runs to 2 but is cut at 1, so about two thirds of the streaks are full white
		// and the rest are at least half bright.
		for (int c = 0; c < 3; ++c)
			p->m_color[c] = Byte(std::min(brightness, 1.0f) * 255.0f);
		p->m_color[3] = 255;
	}
}
