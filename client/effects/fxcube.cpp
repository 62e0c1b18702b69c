/*
 * Draws a box as six separately shaded triangle strips and counts its lifetime down once per
 * RenderFrame. FX_AddCube looks the material up, fills in the cube and passes it to the effect
 * list, which then drives it. The cube keeps its own material reference from constructor to
 * destructor.
 */
#include "client/effects/fxcube.h"

#include "client/world/meshbuilder.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imesh.h"
#include "tier1/appsystems.h"

FX_Cube::FX_Cube(IMaterial *material) : CClientSideEffect("FX_Cube"), m_pMaterial(material)
{
	if (m_pMaterial)
		m_pMaterial->IncrementReferenceCount();
}

FX_Cube::~FX_Cube()
{
	if (m_pMaterial)
		m_pMaterial->DecrementReferenceCount();
}

void FX_Cube::RenderFrame(double frameTime)
{
	if (g_pActiveMaterialSystem)
	{
		g_pActiveMaterialSystem->Bind(m_pMaterial, nullptr);
		// Normalizing gives about (-0.27, -0.53, -0.80). Each component lies in -1..1, so every
		// shade below falls in 0..1: the minimum z side gets about 0.10 and the maximum z side
		// about 0.90.
		Vector light(-1.0f, -2.0f, -3.0f);
		VectorNormalize(light);
		// A side: its in-plane axes i and j, the fixed axis k and its value,
		// whether its corners are flipped, and its shade.
		struct Side
		{
			int i, j, k;
			float kValue;
			bool flip;
			float shade;
		};
		const Side sides[6] = {
			{1, 2, 0, m_vecMins.x, false, (light.x + 1.0f) * 0.5f},
			{1, 2, 0, m_vecMaxs.x, true, 0.5f - light.x * 0.5f},
			{0, 2, 1, m_vecMaxs.y, true, (light.y + 1.0f) * 0.5f},
			{0, 2, 1, m_vecMins.y, false, 0.5f - light.y * 0.5f},
			{0, 1, 2, m_vecMins.z, false, (light.z + 1.0f) * 0.5f},
			{0, 1, 2, m_vecMaxs.z, true, 0.5f - light.z * 0.5f},
		};
		for (const Side &side : sides)
		{
			IMesh *mesh = g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, nullptr);
			if (!mesh)
				break;
			const float a = m_vecMins[side.i], b = m_vecMins[side.j];
			const float c = m_vecMaxs[side.i], d = m_vecMaxs[side.j];
			// Unflipped, the strip runs (a,d), (a,b), (c,d), (c,b). Flipping swaps the middle two
			// corners, which reverses the winding so that opposite sides face opposite ways.
			const float corners[4][2] = {
				{a, d}, {side.flip ? c : a, side.flip ? d : b}, {side.flip ? a : c, side.flip ? b : d}, {c, b}};
			MeshBuilder builder;
			builder.BeginMesh(mesh, MATERIAL_TRIANGLE_STRIP, 2);
			for (const auto &corner : corners)
			{
				Vector position;
				position[side.i] = corner[0];
				position[side.j] = corner[1];
				position[side.k] = side.kValue;
				builder.SetPosition(position);
				builder.SetColor3f(m_vecColor.x * side.shade, m_vecColor.y * side.shade, m_vecColor.z * side.shade);
				builder.NextVertex();
			}
			builder.FinishMesh(true);
		}
	}
	// Counted down even when nothing could be drawn, so the cube still expires without a material
	// system.
	m_flLifeTime -= static_cast<float>(frameTime);
}

void FX_AddCube(const Vector &mins, const Vector &maxs, const Vector &colour, float lifetime,
	const char *materialName)
{
	IMaterial *material =
		g_pActiveMaterialSystem ? g_pActiveMaterialSystem->FindMaterial(materialName, "ClientEffect textures", true, nullptr) : nullptr;
	FX_Cube *cube = new FX_Cube(material);
	cube->m_vecMins = mins;
	cube->m_vecMaxs = maxs;
	cube->m_vecColor = colour;
	cube->m_flLifeTime = lifetime;
	// Without a list nothing would take ownership; deleting the cube also drops the reference its
	// constructor took.
	if (clienteffects)
		clienteffects->QueueEffect(cube);
	else
		delete cube;
}

void FX_AddCenteredCube(const Vector &centre, float halfSize, const Vector &colour, float lifetime,
	const char *materialName)
{
	const Vector half(halfSize, halfSize, halfSize);
	FX_AddCube(centre - half, centre + half, colour, lifetime, materialName);
}
