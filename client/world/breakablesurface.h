// C_BreakableSurface ("CBreakableSurface", "DT_BreakableSurface"): the
// client half of a breakable pane, a flat brush face cut into a grid of
// equal panels (at most 16 each way) of which the server sends which are
// still intact. While nothing is broken it draws as its brush. Once broken
// it draws the brush's surface itself: the intact panels as merged vertical
// runs, and into every broken panel that borders intact ones an edge piece
// per such side, its artwork chosen by the neighbours' arrangement (shape)
// and a random style the side keeps. Tile surfaces (type 1) first draw the
// pieces' own material as grout. CBreakableSurfaceProxy ("BreakableSurface")
// puts the texture of the piece being drawn into the surface material.
//
// Received counts above 16 are clamped to 16: the grid and the received
// array hold no more.
#pragma once

#include "client/core/entity/baseentity.h"
#include "client/core/entitymaterialproxy.h"
#include "engine/ivrenderview.h"
#include "game_shared/save/datadesc.h"
#include "tier1/materialref.h"
#include "tier1/utllinkedlist.h"

enum
{
	BREAKABLE_SURFACE_MAX_SIDE = 16,
	BREAKABLE_SURFACE_MAX_PANELS = BREAKABLE_SURFACE_MAX_SIDE * BREAKABLE_SURFACE_MAX_SIDE,
};

// Sides of a broken panel an edge piece lies on.
enum EdgeSide
{
	EDGE_SIDE_DOWN = 0,  // towards h - 1
	EDGE_SIDE_RIGHT = 1, // towards w + 1
	EDGE_SIDE_UP = 2,    // towards h + 1
	EDGE_SIDE_LEFT = 3,  // towards w - 1
};

// Edge-piece shapes: a plain edge, corners at both ends, at the left end,
// at the right end (seen from inside the panel with the edge on top).
enum EdgeShape
{
	EDGE_SHAPE_NONE = -1,
	EDGE_SHAPE_PLAIN = 0,
	EDGE_SHAPE_BOTH_CORNERS = 1,
	EDGE_SHAPE_LEFT_CORNER = 2,
	EDGE_SHAPE_RIGHT_CORNER = 3,
};

struct EdgePiece
{
	unsigned char m_nWidth;
	unsigned char m_nHeight;
	unsigned char m_nSide;
	unsigned char m_nShape;
	unsigned char m_nStyle;
};

class C_BreakableSurface : public C_BaseEntity, public IBrushRenderer
{
public:
	typedef C_BaseEntity BaseClass;
	DECLARE_DATADESC()

	C_BreakableSurface();
	~C_BreakableSurface() override;
	const char *GetDeclaredClassName() override { return "C_BreakableSurface"; }
	const char *GetNetworkClassName() override { return "C_BreakableSurface"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The creation update resets the grid for the data to come.
	void BeforeDataUpdate(int updateType) override;
	// Materials on creation, then the new panel bits.
	void OnDataChanged(int updateType) override;
	// After a restore: every panel's pieces again in their remembered styles.
	void UpdatePartitionEntry() override;
	bool IsTranslucentModel() override;
	bool AcceptsProjectedTextures(int) override { return false; }
	// Broken: the brush drawn through this renderer (sorted); intact: as a
	// brush. Answers 0.
	int DrawModelNow(int flags) override;
	// The grout pass (tiles), the intact panels, then the edge pieces.
	bool RenderBrushSurface(IClientEntity *entity, IBrushSurface *surface) override;

	// The texture the proxy puts into the surface material at the next bind.
	ITexture *CurrentTexture() const { return m_pCurrentTexture; }
	bool IsPanelIntact(int w, int h) const;
	bool IsPanelStale(int w, int h) const;
	int PanelStyle(int w, int h) const;
	const CUtlLinkedList<EdgePiece, unsigned short> &EdgePieces() const { return m_EdgeList; }
	// The piece on a side of a panel, or null.
	const EdgePiece *FindEdgePiece(int w, int h, int side) const;

	int m_nNumWide = 0;
	int m_nNumHigh = 0;
	float m_flPanelWidth = 0.0f;
	float m_flPanelHeight = 0.0f;
	Vector m_vNormal{0, 0, 0};
	Vector m_vCorner{0, 0, 0};
	bool m_bIsBroken = false;
	int m_nSurfaceType = 0;
	unsigned char m_RawPanelBitVec[BREAKABLE_SURFACE_MAX_PANELS];
	// Saved with the entity.
	unsigned char m_nPanelBits[BREAKABLE_SURFACE_MAX_SIDE][BREAKABLE_SURFACE_MAX_SIDE];

private:
	struct EdgeMaterial
	{
		int m_nStyle = 0;
		CMaterialRef m_Material;
		CTextureRef m_Texture;
	};

	int Wide() const;
	int High() const;
	bool InGrid(int w, int h) const { return w >= 0 && h >= 0 && w < Wide() && h < High(); }
	// Intact, or outside the grid.
	bool CountsAsIntact(int w, int h) const;
	void LoadMaterials();
	void UpdatePanels();
	void ComputeEdges(int w, int h, int forcedStyle);
	void PlaceEdgePiece(int w, int h, int side, int shape, int forcedStyle);
	void FaceAxes(Vector &widthStep, Vector &heightStep) const;
	void DrawGrout(IBrushSurface *surface, const Vector &widthStep, const Vector &heightStep);
	void DrawIntactPanels(IBrushSurface *surface, const Vector &widthStep, const Vector &heightStep);
	void DrawEdgePieces(IBrushSurface *surface, const Vector &widthStep, const Vector &heightStep);

	unsigned char m_PreviousBits[BREAKABLE_SURFACE_MAX_PANELS];
	CUtlLinkedList<EdgePiece, unsigned short> m_EdgeList;
	EdgeMaterial m_EdgeMaterials[12];
	CMaterialRef m_SurfaceMaterial;
	CMaterialRef m_IntactMaterial;
	CTextureRef m_IntactTexture;
	ITexture *m_pCurrentTexture = nullptr;
};

// "BreakableSurface": the material's "$basetexture" becomes the bound
// surface's current texture.
class CBreakableSurfaceProxy : public CEntityMaterialProxy
{
public:
	// False when the material has no "$basetexture".
	bool Init(IMaterial *material, KeyValues *keyValues) override;
	void OnBindEntity(C_BaseEntity *entity) override;

	IMaterialVar *m_pBaseTexture = nullptr;
};
