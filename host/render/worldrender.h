// The host's drawing of the world for the render view: the world lists of a
// scene pass (the leaves of host/world/worldleaves.h visible from the view,
// with the water in each), the opaque and translucent world surfaces of the
// listed leaves, the water seen from a point, and brush models.
//
// Faces. Every real side of every brush is a face, its polygon the side's
// plane cut by the brush's other sides. Sides flagged "nodraw", "skip" or
// "hint" are not drawn, but a "sky" side always is: with the sky's
// material, "skybox/<sv_skyname>" (sv_skyname's value, "sky" without it).
// Other sides draw with the material their surface names
// (game/materials/<surface>.tmat); a name without a material file draws in
// a flat colour made from the name (host/render/WORLD.md). Texture
// coordinates are the face's position on the two axes of its plane's main
// axis, 1 per 128 units.
//
// Water. A brush with water or slime contents is a fog volume (numbered in
// map order from 0, world brushes only); its top side (normal z above 0.7)
// is its water surface, its other sides are not drawn; its height is the
// top of its box. A leaf holds the first volume whose box touches it.
//
// Light. Each vertex is lit by the map's "light" entities ("origin",
// "_light" "r g b [brightness]", brightness 200 by default): colour / 255 x
// brightness / 200 x max(0, n . l) x max(0, 1 - distance / (brightness x
// 4)), over an ambient of 0.2; a map without lights is lit fully (1). The
// live dynamic lights add colour / 255 x max(0, n . l) x max(0, 1 -
// distance / radius). Colours are clamped to 1.
//
// Everything is drawn in a fixed order (faces in map order, one mesh per
// run of faces sharing a material), so the frame has the same pixels on any
// run and thread count.
#pragma once

#include <string>
#include <vector>

#include "engine/ivrenderview.h"
#include "host/core/hostapi.h"
#include "tier1/vector.h"

class CHostEffects;
class CHostMaterialSystem;
class CHostWorld;
class CHostWorldLeaves;
class IMaterial;
struct CViewSetupRecord;

class HOST_API CHostWorldRender
{
public:
	void SetWorld(const CHostWorld *world, CHostWorldLeaves *leaves)
	{
		m_pWorld = world;
		m_pLeaves = leaves;
	}
	void SetMaterialSystem(CHostMaterialSystem *materials) { m_pMaterials = materials; }
	// The dynamic lights and the client clock their die times are read on.
	void SetEffects(const CHostEffects *effects, const float *clientTime)
	{
		m_pEffects = effects;
		m_pClientTime = clientTime;
	}

	// Visibility: the leaves the view leaves see (everything until set).
	void SetVisibleFrom(const int *viewLeaves, int count);
	void SetEverythingVisible() { m_bEverythingVisible = true; }
	// The leaf holding the point, -1 none.
	int LeafAtPoint(const Vector &point) const;
	bool AreAnyLeavesVisible(const int *leaves, int count);

	void BuildWorldLists(const Vector &viewOrigin, WorldListInfo &info, int forcedViewLeaf, const float *visOverride);
	// Draws into the view (its matrices loaded for the call).
	void DrawWorldLists(const CViewSetupRecord &view, const WorldListInfo &info, uint32 flags, float waterZAdjust);
	bool LeafContainsTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags);
	void DrawTranslucentSurfaces(const CViewSetupRecord &view, const WorldListInfo &info, int position,
		uint32 flags);
	void GetVisibleFogVolume(const Vector &point, VisibleFogVolumeInfo &info);
	// A brush model (1 and up; 0 the world) placed at origin and angles.
	void DrawBrushModel(const CViewSetupRecord &view, int brushModel, const Vector &origin, const QAngle &angles);

	// Counts for tests: faces drawn since the level's faces were built.
	int FacesDrawn() const { return m_nFacesDrawn; }
	int FogVolumeCount();

	// The flat colour of a surface without a material (bytes 64..223).
	static void ColorFromName(const char *name, uint8 *rgb);

private:
	struct Face
	{
		int m_nBrushModel;
		int m_nSurface;         // the world's surface index
		int m_nFogVolume;       // the water brush's volume, -1 none
		bool m_bSky;
		bool m_bWaterSurface;
		int m_nHomeLeaf;        // the lowest leaf the face touches, -1 none
		Vector m_vecNormal;
		Vector m_vecMins, m_vecMaxs;
		std::vector<Vector> m_Points; // a convex polygon, in the brush model's space
		std::vector<int> m_Leaves;    // the leaves it touches (world faces)
	};
	struct FogVolume
	{
		int m_nBrush;
		int m_nSurface;
		float m_flHeight;
		Vector m_vecMins, m_vecMaxs;
	};
	struct Light
	{
		Vector m_vecOrigin;
		float m_Color[3];  // colour x brightness / 200
		float m_flReach;
	};
	// Builds the faces, fog volumes and lights when the world changed.
	void Prepare();
	IMaterial *SurfaceMaterial(int surface);
	IMaterial *SkyMaterial();
	bool IsTranslucent(const Face &face);
	bool FaceMatchesFlags(const Face &face, const WorldListInfo &info, uint32 flags, float waterZAdjust) const;
	float WaterHeightOfLeaf(const WorldListInfo &info, int leaf) const;
	// Draws faces (indices into m_Faces) placed by toWorld (null: as they are).
	void DrawFaces(const CViewSetupRecord &view, const std::vector<int> &faces, const float *toWorld);

	const CHostWorld *m_pWorld = nullptr;
	CHostWorldLeaves *m_pLeaves = nullptr;
	CHostMaterialSystem *m_pMaterials = nullptr;
	const CHostEffects *m_pEffects = nullptr;
	const float *m_pClientTime = nullptr;

	// What the faces were built from.
	std::string m_PreparedMap;
	int m_nPreparedBrushes = -1;
	CHostMaterialSystem *m_pPreparedMaterials = nullptr;
	std::vector<Face> m_Faces;
	std::vector<std::vector<int>> m_ModelFaces; // by brush model
	std::vector<FogVolume> m_FogVolumes;
	std::vector<Light> m_Lights;
	std::vector<IMaterial *> m_SurfaceMaterials; // by surface, made on first use
	std::vector<uint8> m_SurfaceMaterialMade;
	IMaterial *m_pSkyMaterial = nullptr;
	std::string m_SkyName;

	bool m_bEverythingVisible = true;
	std::vector<uint8> m_Visible;
	int m_nFacesDrawn = 0;
};
