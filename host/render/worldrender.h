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
// a flat colour made from the name (ColorFromName). A surface whose
// material's "$alpha" is below 1 is translucent: DrawWorldLists leaves it
// to the translucent calls, which draw a leaf's (those whose lowest leaf it
// is) farthest first. Texture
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
// Decals. The decals the effects keep (CHostEffects) are drawn over the
// face they were shot onto: the face of their brush model whose plane lies
// within a unit of the decal's position, with the position inside its
// polygon, facing against the shot's direction when one was given (the
// nearest plane wins). A decal is a square of its material's texture size
// ("$decalscale" units a texel, 1 without it) centred on its position,
// upright on walls (its top towards +z; on floors and ceilings towards +x),
// cut to the face's polygon and lifted a quarter unit off it; lit like the
// face, blended as its material says. World decals are drawn with the
// faces of DrawWorldLists, a brush entity's with its model. A decal that
// lands on no face is not drawn.
//
// Everything is drawn in a fixed order (faces in map order, one mesh per
// run of faces sharing a material), so the frame has the same pixels on any
// run and thread count.
#pragma once

#include <span>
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
struct PlacedDecal;

// A convex polygon in world space drawn by DrawPolygons: its corners, their
// texture coordinates (two each; none: 0) and whether the lights light it.
struct LitPolygon
{
	IMaterial *m_pMaterial = nullptr;
	Vector m_vecNormal{0.0f, 0.0f, 1.0f};
	std::vector<Vector> m_Points;
	std::vector<float> m_TexCoords;
	bool m_bLit = true;
};

// Polygons kept from draw to draw with the room of their corner lists, so
// that the polygons of a frame's draws are made without allocating: Clear,
// then Next for each polygon (handed out empty), then Polygons to draw.
class HOST_API CLitPolygonPool
{
public:
	void Clear() { m_nUsed = 0; }
	LitPolygon &Next();
	std::span<const LitPolygon> Polygons() const { return {m_Polygons.data(), m_nUsed}; }

private:
	std::vector<LitPolygon> m_Polygons;
	size_t m_nUsed = 0;
};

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
	// The areas whose cells the world lists hold (32 bytes, bit n: area n,
	// copied): with bits given, a cell whose area's bit is clear is left
	// out, unless no bit is set at all; null: every area.
	void SetAreaBits(const uint8 *bits);
	void SetEverythingVisible() { m_bEverythingVisible = true; }
	// The leaf holding the point, -1 none.
	int LeafAtPoint(const Vector &point) const;
	bool AreAnyLeavesVisible(const int *leaves, int count);
	// Whether a leaf the world box touches is visible (in the area, when
	// one is given: 1 to 255), by the same visibility. Without a level
	// (no leaves) every box is visible; a box with a NaN or a minimum above
	// its maximum touches no leaf.
	bool IsBoxInVisibleLeaf(const Vector &mins, const Vector &maxs, int area = -1);

	void BuildWorldLists(const Vector &viewOrigin, WorldListInfo &info, int forcedViewLeaf, const float *visOverride);
	// Draws into the view (its matrices loaded for the call).
	void DrawWorldLists(const CViewSetupRecord &view, const WorldListInfo &info, uint32 flags, float waterZAdjust);
	bool LeafContainsTranslucentSurfaces(const WorldListInfo &info, int position, uint32 flags);
	void DrawTranslucentSurfaces(const CViewSetupRecord &view, const WorldListInfo &info, int position,
		uint32 flags);
	void GetVisibleFogVolume(const Vector &point, VisibleFogVolumeInfo &info);
	// Under a volume's water, the draws are fogged linearly with its
	// material's "$fogcolor" (a vector, 0..1), "$fogstart" and "$fogend"
	// (0 and 1000 when missing) in place of the material system's fog,
	// which is put back after each draw.
	void SetFogVolumeState(int fogVolume, bool underWater)
	{
		m_nFogVolumeState = fogVolume;
		m_bUnderWater = underWater;
	}
	// Whether the box touches the water volume's box (false for a volume
	// the map lacks), and whether a sky face lies in a leaf the point's
	// leaf sees (everything is seen from outside every leaf).
	bool DoesBoxTouchFogVolume(const Vector &mins, const Vector &maxs, int fogVolume);
	bool IsSkyVisibleFromPoint(const Vector &point);
	// A brush model (1 and up; 0 the world) placed at origin and angles.
	// With a brush renderer, each face is first offered to it (as the
	// entity's) and drawn here only when it answers true.
	void DrawBrushModel(const CViewSetupRecord &view, int brushModel, const Vector &origin, const QAngle &angles,
		IBrushRenderer *renderer = nullptr, IClientEntity *entity = nullptr);
	// The distinct materials of a brush model's faces (sky faces aside), in
	// face order: their count, and up to capacity of them.
	int BrushModelMaterials(int brushModel, IMaterial **materials, int capacity);

	// Draws polygons into the view in their order, lit per corner as the
	// world is (one mesh per run of polygons sharing a material, bound with
	// proxyData: the drawn entity's renderable, null for the world).
	void DrawPolygons(const CViewSetupRecord &view, std::span<const LitPolygon> polygons, void *proxyData = nullptr);
	// The light at a point of a surface facing along normal (0..1 each).
	void LightPoint(const Vector &point, const Vector &normal, float *rgb) const;
	// The light at a point from every side (each light counts as if faced).
	void LightAtPoint(const Vector &point, float *rgb);
	// The live dynamic lights alone at a point (added to rgb, each channel
	// then clamped to 0..1), as LightPoint counts them; a null normal faces
	// every light.
	void DynamicLightAtPoint(const Vector &point, const Vector *normal, float *rgb) const;
	// The world surface a line meets first: the light on it and the base
	// colour of its material ("$color", else its flat colour); false, the
	// outputs untouched, when the line meets none.
	bool SurfaceLightAlongLine(const Vector &start, const Vector &end, float *light, float *base);

	// Counts for tests: polygons drawn.
	int PolygonsDrawn() const { return m_nPolygonsDrawn; }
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
	// LightPoint's sum; a null normal faces every light.
	void LightFrom(const Vector &point, const Vector *normal, float *rgb) const;
	IMaterial *SurfaceMaterial(int surface);
	IMaterial *SkyMaterial();
	bool IsTranslucent(const Face &face);
	bool FaceMatchesFlags(const Face &face, const WorldListInfo &info, uint32 flags, float waterZAdjust) const;
	float WaterHeightOfLeaf(const WorldListInfo &info, int leaf) const;
	// Draws faces (indices into m_Faces) placed by toWorld (null: as they are).
	void DrawFaces(const CViewSetupRecord &view, const std::vector<int> &faces, const float *toWorld,
		void *proxyData = nullptr);
	// A decal's polygon on its face, in its model's space (m_nFace -1: it
	// lands on none), made once per decal.
	struct DecalPolygon
	{
		uint32 m_nSerial = 0;
		int m_nFace = -1;
		std::vector<Vector> m_Points;
		std::vector<float> m_TexCoords;
	};
	void BuildDecalPolygon(const PlacedDecal &decal, DecalPolygon &built);
	// Draws the decals of an entity's brush model that lie on the faces
	// listed (sorted), placed by toWorld, after those faces.
	void DrawDecals(const CViewSetupRecord &view, int entity, int brushModel, const std::vector<int> &faces,
		const float *toWorld, void *proxyData);

	const CHostWorld *m_pWorld = nullptr;
	CHostWorldLeaves *m_pLeaves = nullptr;
	CHostMaterialSystem *m_pMaterials = nullptr;
	const CHostEffects *m_pEffects = nullptr;
	const float *m_pClientTime = nullptr;

	// What the faces were built from.
	const CHostWorld *m_pPreparedWorld = nullptr;
	int m_nPreparedGeneration = -1;
	CHostMaterialSystem *m_pPreparedMaterials = nullptr;
	std::vector<Face> m_Faces;
	std::vector<std::vector<int>> m_ModelFaces; // by brush model
	std::vector<FogVolume> m_FogVolumes;
	std::vector<Light> m_Lights;
	// The faces drawn as polygons, and a run's corner colours, kept from
	// draw to draw.
	CLitPolygonPool m_FacePolygons;
	CLitPolygonPool m_DecalPolygons;
	std::vector<DecalPolygon> m_DecalFaces; // by the effects' decal slot
	std::vector<uint8> m_PolygonColors;
	std::vector<IMaterial *> m_SurfaceMaterials; // by surface, made on first use
	std::vector<uint8> m_SurfaceMaterialMade;
	IMaterial *m_pSkyMaterial = nullptr;
	std::string m_SkyName;

	int m_nFogVolumeState = -1;
	bool m_bUnderWater = false;
	bool m_bEverythingVisible = true;
	std::vector<uint8> m_Visible;
	// The areas drawn (SetAreaBits); every area while m_bAllAreas.
	uint8 m_AreaBits[32] = {};
	bool m_bAllAreas = true;
	// Lists a draw or a question fills and empties, kept so that their
	// memory is reused from frame to frame.
	std::vector<int> m_ViewLeaves;
	std::vector<uint8> m_SeenLeaves;
	std::vector<uint8> m_ListedLeaves;
	std::vector<int> m_ListedFaces;
	int m_nPolygonsDrawn = 0;
};
