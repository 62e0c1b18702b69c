/*
 * Tints the whole screen grey from two pieces of shared state, the fog strength and the material
 * reference. LoadSmokeFogMaterial has to run before anything can be drawn, and it also clears the
 * strength. SetSmokeFogStrength only stores a value, which DrawSmokeFogOverlay reads without
 * resetting it, so it holds until the next set or load.
 */
#include "client/effects/smokefog.h"

#include <algorithm>

#include "client/core/calljournal.h"
#include "client/effects/effectprecache.h"
#include "client/game/zyrplayer.h"
#include "client/world/meshbuilder.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "game_shared/game/zyrclassinfo.h"
#include "tier1/appsystems.h"
#include "tier1/materialref.h"

namespace
{
constexpr float kFogGrey = 0.3f;
constexpr float kOverlayDepth = 10.0f;

float s_flFogStrength = 0.0f;
CMaterialRef s_FogMaterial;

// Saves the matrix of the mode and makes it the identity.
void PushIdentity(IMaterialSystem *materials, MaterialMatrixMode_t mode)
{
	// The mode selects which matrix stack the push and the load act on, so it must be set first.
	materials->MatrixMode(mode);
	materials->PushMatrix();
	materials->LoadIdentity();
}

void PopMatrix(IMaterialSystem *materials, MaterialMatrixMode_t mode)
{
	materials->MatrixMode(mode);
	materials->PopMatrix();
}

const char *const kSmokeFogOverlayMaterials[] = {"particle/screenspace_fog", nullptr};
} // namespace

CClientEffectMaterials PrecacheSmokeFogOverlay(kSmokeFogOverlayMaterials);

void LoadSmokeFogMaterial()
{
	CallJournal_Record("LoadSmokeFogMaterial");
	s_FogMaterial.Release();
	s_flFogStrength = 0.0f;
	s_FogMaterial.Acquire("particle/screenspace_fog", "ClientEffect textures");
}

void ReleaseSmokeFogMaterial()
{
	CallJournal_Record("ReleaseSmokeFogMaterial");
	s_FogMaterial.Release();
}

void SetSmokeFogStrength(float strength)
{
	CallJournal_RecordFrame("SetSmokeFogStrength");
	s_flFogStrength = strength;
}

float GetSmokeFogStrength()
{
	return s_flFogStrength;
}

void DrawSmokeFogOverlay()
{
	CallJournal_RecordFrame("DrawSmokeFogOverlay");
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	// Thermal vision sees through the fog.
	if (player && player->m_iVision == ZYR_VISION_THERMAL)
		return;
	IMaterial *material = s_FogMaterial;
	IMaterialSystem *materials = g_pActiveMaterialSystem;
	// All early returns come before the first push, so they leave the matrix stacks untouched.
	if (s_flFogStrength == 0.0f || !material || !materials)
		return;
	IMesh *mesh = materials->GetDynamicMesh(true, nullptr, nullptr, material);
	if (!mesh)
		return;

	// An orthographic square 0..1 by 0..1 and identity view and model
	// matrices, for this quad only.
	PushIdentity(materials, MATERIAL_PROJECTION);
	// The depth range is wide enough that the quad at kOverlayDepth is not clipped.
	materials->Ortho(0.0, 0.0, 1.0, 1.0, -99999.0, 99999.0);
	PushIdentity(materials, MATERIAL_VIEW);
	PushIdentity(materials, MATERIAL_MODEL);

	const float grey = std::clamp(kFogGrey, 0.0f, 1.0f);
	// The strength is limited only here: a stored 1.7 draws at alpha 1, while GetSmokeFogStrength
	// still returns 1.7.
	const float alpha = std::clamp(s_flFogStrength, 0.0f, 1.0f);
	const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
	MeshBuilder builder;
	builder.BeginMesh(mesh, MATERIAL_QUADS, 1);
	for (const auto &corner : corners)
	{
		builder.SetPosition(Vector(corner[0], corner[1], kOverlayDepth));
		builder.SetColor4f(grey, grey, grey, alpha);
		// All corners share one texture coordinate, so the material is sampled at a single point
		// and the tint is even.
		builder.SetTexCoord2f(0, 0.0f, 0.0f);
		builder.NextVertex();
	}
	builder.FinishMesh(true);

	// Restored only after FinishMesh, so that the quad is drawn with the matrices set above. Each
	// push needs its own pop, since the modes have separate stacks.
	PopMatrix(materials, MATERIAL_MODEL);
	PopMatrix(materials, MATERIAL_VIEW);
	PopMatrix(materials, MATERIAL_PROJECTION);
}
