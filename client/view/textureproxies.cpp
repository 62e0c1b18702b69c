/*
 * Computes material variables from time, other variables, the view, the world or a player each
 * time a material is bound. Init looks up the variables and keeps their pointers; OnBind checks
 * the pointers it needs, works out the value and writes it, so a bind without them changes
 * nothing. The transforms are built from small matrices chained with After, in which the step
 * added last is also applied last. The logo proxy alone owns something beyond its variables: a
 * counted reference to its default texture and to each cached logo.
 */
#include "client/view/textureproxies.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/view/iviewrender.h"
#include "client/world/worldentities.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/itexture.h"
#include "game_shared/util/gametime.h"
#include "tier1/appsystems.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
REGISTER_MATERIAL_PROXY(CTextureScrollMaterialProxy, "TextureScroll");
REGISTER_MATERIAL_PROXY(CTextureTransformProxy, "TextureTransform");
REGISTER_MATERIAL_PROXY(CMatrixRotateProxy, "MatrixRotate");
REGISTER_MATERIAL_PROXY(CWaterLODMaterialProxy, "WaterLOD");
REGISTER_MATERIAL_PROXY(CWorldDimsProxy, "WorldDims");
REGISTER_MATERIAL_PROXY(CPlayerLogoProxy, "PlayerLogo");

constexpr const char *kDecalTextures = "Decal textures";
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Whatever the material answers for the variable named by a key (its
// stand-in when it lacks it); none when the key is empty.
IMaterialVar *VarNamedByKey(IMaterial *material, KeyValues *keyValues, const char *key)
{
	// A missing key reads as an empty name, so it counts as not given.
	const char *name = keyValues->ReadString(key, "");
	if (!name[0])
		return nullptr;
	bool found = false;
	return material->FindVar(name, &found, false);
}

// A 4 x 4 row-major matrix acting on column vectors.
struct Matrix4
{
	float m[4][4];

	static Matrix4 Identity()
	{
		Matrix4 result{};
		for (int i = 0; i < 4; ++i)
			result.m[i][i] = 1.0f;
		return result;
	}
	static Matrix4 Translation(float x, float y, float z)
	{
		Matrix4 result = Identity();
		// With column vectors the translation sits in the last column: x' = x + m[0][3].
		result.m[0][3] = x;
		result.m[1][3] = y;
		result.m[2][3] = z;
		return result;
	}
	static Matrix4 Scale(float x, float y, float z)
	{
		Matrix4 result = Identity();
		result.m[0][0] = x;
		result.m[1][1] = y;
		result.m[2][2] = z;
		return result;
	}
	// This matrix applied after other: this x other.
	Matrix4 After(const Matrix4 &other) const
	{
		// The sums below are added up in place, so the result has to start at zero.
		Matrix4 result{};
		for (int row = 0; row < 4; ++row)
			for (int column = 0; column < 4; ++column)
				for (int k = 0; k < 4; ++k)
					result.m[row][column] += m[row][k] * other.m[k][column];
		return result;
	}
	// The sixteen floats lie row after row, so the address of the first one passes the whole
	// matrix.
	void Store(IMaterialVar *variable) const { variable->SetMatrixValue(&m[0][0]); }
};

// The rotation by degrees about a unit axis (right-handed).
Matrix4 Rotation(float degrees, float x, float y, float z)
{
	// The axis must have length 1, or the result also scales. For 90 degrees about z, c = 0, s = 1
	// and t = 1: the top rows become (0, -1, 0) and (1, 0, 0), which turns (1, 0) into (0, 1).
	const double radians = static_cast<double>(degrees) * kDegreesToRadians;
	const float c = static_cast<float>(std::cos(radians));
	const float s = static_cast<float>(std::sin(radians));
	const float t = 1.0f - c;
	Matrix4 result = Matrix4::Identity();
	result.m[0][0] = t * x * x + c;
	result.m[0][1] = t * x * y - s * z;
	result.m[0][2] = t * x * z + s * y;
	result.m[1][0] = t * x * y + s * z;
	result.m[1][1] = t * y * y + c;
	result.m[1][2] = t * y * z - s * x;
	result.m[2][0] = t * x * z - s * y;
	result.m[2][1] = t * y * z + s * x;
	result.m[2][2] = t * z * z + c;
	return result;
}

// An offset brought into 0..1: a negative one counts back from 1. A hair
// below 1 that rounds to 1 as a float is 0.
float WrapOffset(double offset)
{
	// For -2.25 this gives -2.25 + 2 + 1 = 0.75. A whole number such as -2 gives exactly 1, which
	// the next truncation turns into 0.
	if (offset < 0.0)
		offset = offset - std::trunc(offset) + 1.0;
	const float wrapped = static_cast<float>(offset - std::trunc(offset));
	return wrapped >= 1.0f ? 0.0f : wrapped;
}

} // namespace

void TextureScrollOffsets(float time, float rate, float angleDegrees, float &s, float &t)
{
	// In double: at 180 degrees the sine's rounding leaves t a hair above 0
	// rather than a hair below (which would wrap to almost 1).
	const double radians = static_cast<double>(angleDegrees) * kDegreesToRadians;
	// At time 3 and rate 0.25, an angle of 0 gives s = 0.75, and 180 degrees gives -0.75, wrapped
	// to 0.25.
	s = WrapOffset(static_cast<double>(time) * std::cos(radians) * rate);
	t = WrapOffset(static_cast<double>(time) * std::sin(radians) * rate);
}

bool CTextureScrollMaterialProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	// Cleared first and set last, so that after a failed Init, even a repeated one, OnBind does
	// nothing.
	m_pTextureScrollVar = nullptr;
	if (!material || !keyValues)
		return false;
	IMaterialVar *scroll = FindQuietVar(material, keyValues->ReadString("textureScrollVar", ""));
	if (!scroll)
		return false;
	// These three inputs are optional: each has a default, and the results of their Init calls do
	// not decide the outcome here.
	m_TextureScrollRate.Init(material, keyValues, "textureScrollRate", 1.0f);
	m_TextureScrollAngle.Init(material, keyValues, "textureScrollAngle", 0.0f);
	m_TextureScale.Init(material, keyValues, "textureScale", 1.0f);
	m_pTextureScrollVar = scroll;
	return true;
}

void CTextureScrollMaterialProxy::OnBind(void *)
{
	if (!m_pTextureScrollVar)
		return;
	float s = 0.0f, t = 0.0f;
	TextureScrollOffsets(Now(), m_TextureScrollRate.GetFloat(), m_TextureScrollAngle.GetFloat(), s, t);
	// A matrix maps a coordinate u to u * scale + s, so the offset itself is not scaled: with
	// scale 2 and s 0.25, 0.5 becomes 1.25. The vector form leaves the scale out.
	if (m_pTextureScrollVar->GetType() == MATERIAL_VAR_TYPE_MATRIX)
	{
		const float scale = m_TextureScale.GetFloat();
		Matrix4 matrix = Matrix4::Scale(scale, scale, 1.0f);
		matrix.m[0][3] = s;
		matrix.m[1][3] = t;
		matrix.Store(m_pTextureScrollVar);
	}
	else
		m_pTextureScrollVar->SetVecValue(s, t, 0.0f);
}

bool CTextureTransformProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	// Each of the four may stay null, and OnBind then leaves out its step or, for the centre, uses
	// the default. The base class alone decides whether Init succeeds.
	m_pCenterVar = m_pScaleVar = m_pRotateVar = m_pTranslateVar = nullptr;
	if (material && keyValues)
	{
		m_pCenterVar = VarNamedByKey(material, keyValues, "centerVar");
		m_pScaleVar = VarNamedByKey(material, keyValues, "scaleVar");
		m_pRotateVar = VarNamedByKey(material, keyValues, "rotateVar");
		m_pTranslateVar = VarNamedByKey(material, keyValues, "translateVar");
	}
	return CResultProxy::Init(material, keyValues);
}

// Builds the matrix from the first step to the last: centre to origin, scale, rotate, centre back,
// translate. With centre (0.5, 0.5) and scale 2, the point (1, 0.5) goes to (0.5, 0), then (1, 0),
// then (1.5, 0.5). Scaling has to precede the rotation, since unequal scales would otherwise act
// along different axes.
void CTextureTransformProxy::OnBind(void *)
{
	if (!m_pResult)
		return;
	float centre[2] = {0.5f, 0.5f};
	if (m_pCenterVar)
		m_pCenterVar->GetVecValue(centre, 2);
	Matrix4 matrix = Matrix4::Translation(-centre[0], -centre[1], 0.0f);
	if (m_pScaleVar)
	{
		float scale[2];
		m_pScaleVar->GetVecValue(scale, 2);
		matrix = Matrix4::Scale(scale[0], scale[1], 1.0f).After(matrix);
	}
	if (m_pRotateVar)
		matrix = Rotation(m_pRotateVar->GetFloatValue(), 0.0f, 0.0f, 1.0f).After(matrix);
	// Without scale or rotation this cancels the first translation, leaving the identity.
	matrix = Matrix4::Translation(centre[0], centre[1], 0.0f).After(matrix);
	if (m_pTranslateVar)
	{
		float offset[2];
		m_pTranslateVar->GetVecValue(offset, 2);
		matrix = Matrix4::Translation(offset[0], offset[1], 0.0f).After(matrix);
	}
	matrix.Store(m_pResult);
}

bool CMatrixRotateProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	m_pAxisVar = nullptr;
	if (material && keyValues)
		m_pAxisVar = VarNamedByKey(material, keyValues, "axisVar");
	// An angle input that cannot be set up ends Init before the base class runs its own.
	if (!m_Angle.Init(material, keyValues, "angle", 0.0f))
		return Started(false);
	return CResultProxy::Init(material, keyValues);
}

void CMatrixRotateProxy::OnBind(void *)
{
	if (!m_pResult)
		return;
	float axis[3] = {0.0f, 0.0f, 1.0f};
	if (m_pAxisVar)
	{
		float given[3];
		m_pAxisVar->GetVecValue(given, 3);
		// Rotation needs a unit axis: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). Below
		// 0.001 the z axis stays, which also avoids a division by zero.
		const float length = std::sqrt(given[0] * given[0] + given[1] * given[1] + given[2] * given[2]);
		if (length >= 0.001f)
		{
			for (int i = 0; i < 3; ++i)
				axis[i] = given[i] / length;
		}
	}
	Rotation(m_Angle.GetFloat(), axis[0], axis[1], axis[2]).Store(m_pResult);
}

bool CWaterLODMaterialProxy::Init(IMaterial *material, KeyValues *)
{
	m_pCheapWaterStartDistanceVar = m_pCheapWaterEndDistanceVar = nullptr;
	if (!material)
		return false;
	m_pCheapWaterStartDistanceVar = FindQuietVar(material, "$CHEAPWATERSTARTDISTANCE");
	m_pCheapWaterEndDistanceVar = FindQuietVar(material, "$CHEAPWATERENDDISTANCE");
	// With just one of the two found, Init reports failure and OnBind writes neither.
	return m_pCheapWaterStartDistanceVar && m_pCheapWaterEndDistanceVar;
}

void CWaterLODMaterialProxy::OnBind(void *)
{
	if (!m_pCheapWaterStartDistanceVar || !m_pCheapWaterEndDistanceVar || !TheViewRender)
		return;
	float start = 0.0f, end = 0.0f;
	// Read again on every bind, so a distance changed by the console commands reaches the material
	// at its next bind.
	TheViewRender->GetCheapWaterDistances(start, end);
	m_pCheapWaterStartDistanceVar->SetFloatValue(start);
	m_pCheapWaterEndDistanceVar->SetFloatValue(end);
}

bool CWorldDimsProxy::Init(IMaterial *material, KeyValues *)
{
	m_pMinsVar = m_pMaxsVar = nullptr;
	if (!material)
		return false;
	bool found = false;
	m_pMinsVar = material->FindVar("$world_mins", &found, false);
	m_pMaxsVar = material->FindVar("$world_maxs", &found, false);
	// Success does not depend on the two lookups; OnBind checks both pointers instead.
	return true;
}

void CWorldDimsProxy::OnBind(void *)
{
	// Looked up on every bind, so no pointer to a world entity is kept between binds.
	C_World *world = GetClientWorldEntity();
	if (!m_pMinsVar || !m_pMaxsVar || !world)
		return;
	m_pMinsVar->SetVecValue(world->m_WorldMins.x, world->m_WorldMins.y, world->m_WorldMins.z);
	m_pMaxsVar->SetVecValue(world->m_WorldMaxs.x, world->m_WorldMaxs.y, world->m_WorldMaxs.z);
}

namespace
{
bool ChecksumLess(const uint32 &a, const uint32 &b)
{
	return a < b;
}
} // namespace

// The map sorts its checksums with this function, so it must be given before the first lookup or
// insertion.
CPlayerLogoProxy::CPlayerLogoProxy() : m_Logos(ChecksumLess) {}

CPlayerLogoProxy::~CPlayerLogoProxy()
{
	ReleaseCachedLogos();
	if (m_pDefaultTexture)
		m_pDefaultTexture->DecrementReferenceCount();
}

bool CPlayerLogoProxy::Init(IMaterial *material, KeyValues *)
{
	m_pBaseTextureVar = nullptr;
	if (!material || !g_pActiveMaterialSystem)
		return false;
	IMaterialVar *baseTexture = FindRequiredVar(material, "$basetexture");
	if (!baseTexture)
		return false;
	ITexture *fallback = g_pActiveMaterialSystem->FindTexture("decals/YBlood1", kDecalTextures, true);
	if (!fallback || fallback->IsError())
		return false;
	// The new reference is taken before the old one is dropped. When a repeated Init finds the
	// same texture again, its count therefore cannot reach zero in between.
	fallback->IncrementReferenceCount();
	if (m_pDefaultTexture)
		m_pDefaultTexture->DecrementReferenceCount();
	m_pDefaultTexture = fallback;
	// Set only once everything else has succeeded; until then OnBind returns early.
	m_pBaseTextureVar = baseTexture;
	return true;
}

void CPlayerLogoProxy::Release()
{
	// The destructor drops the default texture's and every cached logo's
	// reference.
	delete this;
}

void CPlayerLogoProxy::ReleaseCachedLogos()
{
	for (unsigned short i = m_Logos.FirstInorder(); i != m_Logos.InvalidIndex(); i = m_Logos.NextInorder(i))
	{
		// Checksums whose texture was missing are cached as null and hold no reference.
		if (ITexture *texture = m_Logos.Element(i))
			texture->DecrementReferenceCount();
	}
	m_Logos.RemoveAll();
}

ITexture *CPlayerLogoProxy::FindLogo(uint32 checksum)
{
	// A hit may return null, meaning that an earlier search found no texture.
	const unsigned short found = m_Logos.Find(checksum);
	if (found != m_Logos.InvalidIndex())
		return m_Logos.Element(found);
	// Emptying comes before the insertion below, so the count never exceeds the limit and the new
	// entry survives.
	if (m_Logos.Count() >= kMaxCachedLogos)
		ReleaseCachedLogos();
	// The checksum's bytes in memory order, two lower-case digits each.
	char hex[16];
	// Four bytes make eight digits and a terminator, which fits the 16 characters; with "temp/" in
	// front the name needs 14 of its 32.
	V_BytesToHex(&checksum, sizeof(checksum), hex, sizeof(hex));
	char name[32];
	snprintf(name, sizeof(name), "temp/%s", hex);
	ITexture *texture = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindTexture(name, kDecalTextures, false) : nullptr;
	// This reference belongs to the cache entry; ReleaseCachedLogos drops it.
	if (texture)
		texture->IncrementReferenceCount();
	m_Logos.Insert(checksum, texture);
	return texture;
}

void CPlayerLogoProxy::OnBind(void *boundObject)
{
	// The pointer carries a number and is never dereferenced. Its range is checked at full width
	// before it is narrowed to int; a null pointer reads as 0 and is refused.
	const intptr_t player = reinterpret_cast<intptr_t>(boundObject);
	if (!m_pBaseTextureVar || !gpGlobals || !engine || player < 1 || player > gpGlobals->m_nMaxClients)
		return;
	EnginePlayerInfo info{};
	// A checksum of 0 stands for no custom file. The variable then keeps whatever texture it had;
	// the default is used for a checksum whose texture was not found.
	if (!engine->GetPlayerInfo(static_cast<int>(player), &info) || info.m_CustomFiles[0] == 0)
		return;
	ITexture *logo = FindLogo(info.m_CustomFiles[0]);
	if (ITexture *texture = logo ? logo : m_pDefaultTexture)
		m_pBaseTextureVar->SetTextureValue(texture);
}
