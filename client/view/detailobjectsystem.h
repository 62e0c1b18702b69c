// Detail objects: small models and flat sprites placed over the world's
// surfaces, read once per level from the map's detail game lumps, kept in one
// array for the level and drawn only near the viewer.
//
// The detail props lump ("dprp", version 4; little-endian) holds a model
// dictionary (a 32-bit count, then zero-terminated paths in 128-byte fields),
// a sprite dictionary (a count, then 32-byte DetailSpriteRecords) and the
// objects (a count, then 52-byte records sorted by leaf; see
// DetailObjectLumpRecord). The lighting lumps ("dplt", "dplh" under high
// dynamic range) hold a count and 5-byte DetailLightingRecords.
//
// What the lumps give is checked before it is used: a count beyond the bytes
// that are left reads only the whole records there are; a record whose leaf
// is not the level's, whose dictionary index is outside its dictionary, or
// that would be object 65536 or later (leaf ranges are 16-bit) is skipped; an
// object whose lighting range lies outside the lighting records (or whose
// first record is 2^24 or more, or whose count is 100 or more) keeps its base
// light without light styles. Each kind of problem is reported once per level
// with the number of records it hit.
//
// Every view the system fades the objects of the leaves within the detail
// distance (BuildDetailObjectRenderLists); models are then drawn through the
// render lists, sprites by the system itself in the translucent pass, back to
// front per leaf, in batched quads of one material. A leaf's sprites beyond
// the 4,096 a pass sorts are not drawn.
#pragma once

#include <vector>

#include "client/core/calljournal.h"
#include "client/effects/particleeffectbinding.h"
#include "client/view/renderlist.h"
#include "engine/ispatialquery.h"
#include "tier1/gammatables.h"
#include "tier1/materialref.h"
#include "tier1/utlmap.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class ConVar;
class CUtlByteBuffer;
class IMaterial;
class IMesh;
class MeshBuilder;
struct EngineModel;

extern ConVar cl_detaildist;
extern ConVar cl_detailfade;
extern ConVar mat_fullbright;

// The lumps' identifiers: their four letters, the first the most significant.
constexpr int GAMELUMP_DETAIL_PROPS = 0x64707270;        // "dprp"
constexpr int GAMELUMP_DETAIL_PROP_LIGHTING = 0x64706C74; // "dplt"
constexpr int GAMELUMP_DETAIL_PROP_LIGHTING_HDR = 0x64706C68; // "dplh"
constexpr int GAMELUMP_DETAIL_PROPS_VERSION = 4;

// Sizes of the lump's records.
constexpr int DETAIL_NAME_LENGTH = 128;
constexpr int DETAIL_SPRITE_RECORD_SIZE = 32;
constexpr int DETAIL_OBJECT_RECORD_SIZE = 52;
constexpr int DETAIL_LIGHTING_RECORD_SIZE = 5;
// The most sprites of one leaf a translucent pass sorts and draws.
constexpr int MAX_DETAIL_SPRITES_PER_LEAF = 4096;

// Orientation (flag bits 0-1) and type (bits 2-3) of a detail object.
enum DetailPropOrientation
{
	DETAIL_ORIENT_FIXED = 0,
	DETAIL_ORIENT_SCREEN_ALIGNED = 1,
	DETAIL_ORIENT_SCREEN_ALIGNED_VERTICAL = 2,
};
enum DetailPropType
{
	DETAIL_PROP_TYPE_MODEL = 0,
	DETAIL_PROP_TYPE_SPRITE = 1,
	DETAIL_PROP_TYPE_SHAPE_CROSS = 2,
	DETAIL_PROP_TYPE_SHAPE_TRI = 3,
};

// A sprite's rectangle in its own plane (x along its right vector, y along
// its up vector) and its texture coordinates; as stored in the lump.
struct DetailSpriteRecord
{
	float m_UpperLeftX, m_UpperLeftY;
	float m_LowerRightX, m_LowerRightY;
	float m_TexUpperLeftU, m_TexUpperLeftV;
	float m_TexLowerRightU, m_TexLowerRightV;
};

// One light-style contribution: a colour (bytes times 2^exponent / 255) that
// the light style's value scales.
struct DetailLightingRecord
{
	ColorRGBExp m_Lighting;
	uint8 m_nStyle;
};

// An object record of the lump, decoded.
struct DetailObjectLumpRecord
{
	Vector m_Origin;
	QAngle m_Angles;
	uint16 m_nDetailModel; // model or sprite dictionary index
	uint16 m_nLeaf;
	ColorRGBExp m_Lighting;
	int32 m_nLightStyles;  // first lighting record
	uint8 m_nLightStyleCount;
	uint8 m_nOrientation;
	uint8 m_nType;
	float m_flScale;
	// Decodes 52 bytes.
	static DetailObjectLumpRecord Decode(const uint8 *bytes);
};

class CDetailObjectSystem;

class CDetailModel final : public CDefaultClientRenderable
{
public:
	static constexpr uint8 FLAG_LIGHT_STYLES = 0x10;
	static constexpr uint8 FLAG_FLIPPED = 0x20;

	CDetailModel();
	~CDetailModel() override;
	CDetailModel(CDetailModel &&other) noexcept;
	CDetailModel(const CDetailModel &) = delete;
	CDetailModel &operator=(const CDetailModel &) = delete;

	// lightStyles packs the first lighting record (low 24 bits) and the
	// count (high 8 bits); 0 for none.
	void InitModel(const DetailObjectLumpRecord &record, const EngineModel *model, uint32 lightStyles);
	void InitSprite(const DetailObjectLumpRecord &record, int objectIndex, uint32 lightStyles);

	int GetType() const { return (m_nFlags >> 2) & 3; }
	int GetOrientation() const { return m_nFlags & 3; }
	bool IsFlipped() const { return (m_nFlags & FLAG_FLIPPED) != 0; }
	bool HasLightStyles() const { return (m_nFlags & FLAG_LIGHT_STYLES) != 0; }
	uint8 GetAlpha() const { return m_nAlpha; }
	void SetAlpha(uint8 alpha) { m_nAlpha = alpha; }
	int GetSpriteIndex() const { return m_Sprite.m_nIndex; }
	float GetSpriteScale() const;
	// Drops the object's light styles (its map entry and flag).
	void DropLightStyles();

	// Turns an object that faces the viewer towards the view origin.
	void UpdateFacing(const Vector &viewOrigin);
	// Writes the sprite's quad (four vertices) into the batch.
	void DrawSprite(MeshBuilder &builder, const DetailSpriteRecord &sprite);

	// IClientRenderable
	const Vector &GetDrawOrigin() override { return m_Origin; }
	const QAngle &GetDrawAngles() override { return m_Angles; }
	bool WantsToBeDrawn() override;
	bool IsTranslucentModel() override;
	const EngineModel *GetModelPointer() const override;
	int DrawModelNow(int flags) override;
	int GetBlendAmount() const override { return m_nAlpha; }
	void GetColourModulation(float *colour) override;
	bool BuildBoneTransforms(Matrix3x4 *boneToWorld, int maxBones, int boneMask, float currentTime) override;
	void GetDrawBounds(Vector &mins, Vector &maxs) override;
	void GetDrawBoundsWorld(Vector &mins, Vector &maxs) override;
	void GetShadowDrawBounds(Vector &mins, Vector &maxs, int) override { GetDrawBounds(mins, maxs); }
	const Matrix3x4 &GetRenderToWorldMatrix() override;
	bool GetAttachmentMatrix(int, Matrix3x4 &matrix) override;
	bool GetAttachmentPlacement(int, Vector &origin, QAngle &angles) override;

private:
	void InitCommon(const DetailObjectLumpRecord &record, uint32 lightStyles);
	static void AddLight(const ColorRGBExp &lighting, float scale, float *colour);

	Vector m_Origin;
	QAngle m_Angles;
	ColorRGBExp m_Lighting;
	uint8 m_nFlags;
	uint8 m_nAlpha;
	union
	{
		const EngineModel *m_pModel;
		struct
		{
			uint16 m_nIndex;
			uint16 m_nScale; // half float
		} m_Sprite;
	};
};

class CDetailObjectSystem : public CJournaledGameSystem, public IDetailObjectSystem, public ISpatialLeafEnumerator
{
public:
	CDetailObjectSystem();
	~CDetailObjectSystem();

	// Game system: start-up keeps the configured fade distances; a level
	// reads the lumps before its entities, settles the sprite material and
	// the fade distances after them, and frees everything before they go.
	bool InitSystem() override;
	void OnLevelLoadBeforeEntities() override;
	void OnLevelLoadAfterEntities() override;
	void OnLevelUnloadBeforeEntities() override;
	void OnLevelUnloadAfterEntities() override;

	// The renderable of a model object; null for a sprite or an index that
	// is not an object.
	IClientRenderable *GetDetailRenderable(int index) override;
	// Per view: fades the objects of the leaves within the detail distance of
	// the view origin, turns those facing the viewer and marks the leaves
	// with the view's world-list build count.
	void BuildDetailObjectRenderLists(const Vector &viewOrigin);
	void DrawOpaqueDetailObjects(int leafCount, const int *leaves) {}
	void BeginTranslucentDetailPass();
	// The sprites of the leaves, each leaf back to front, in the given order.
	void RenderTranslucentDetailObjects(const Vector &viewOrigin, const Vector &viewForward, int leafCount,
		const int *leaves);
	// The not yet drawn sprites of one leaf that are at least as far from the
	// view as the point (all of them without one).
	void RenderTranslucentDetailObjectsInLeaf(const Vector &viewOrigin, const Vector &viewForward, int leaf,
		const Vector *beyond);

	// ISpatialLeafEnumerator: fades one leaf's objects (context: the fade
	// context).
	bool VisitLeaf(int leaf, intptr_t context) override;

	struct SortEntry
	{
		int m_nIndex;
		float m_flDistSqr;
	};
	// Fades the leaf's objects seen from the origin and writes its visible
	// sprites (at most capacity), farthest first; answers how many.
	int SortSpritesBackToFront(int leaf, const Vector &viewOrigin, SortEntry *entries, int capacity);
	// The detail objects of the leaves (all types).
	int CountSpritesInLeafList(int leafCount, const int *leaves);

	// The alpha of an object at squared distance distSqr for the current
	// console variables and zoom (distSqr below the squared maximum).
	struct FadeContext
	{
		float m_flMaxDistSqr;
		float m_flFadeStartDistSqr;
		float m_flFalloffFactor;
		int m_nBuildNumber;
	};
	static void BuildFadeContext(FadeContext &context);
	static uint8 ComputeAlpha(const FadeContext &context, float distSqr);

	// The level's data, for tests and the light lookups.
	int ObjectCount() const { return static_cast<int>(m_Objects.size()); }
	CDetailModel &Object(int index) { return m_Objects[static_cast<size_t>(index)]; }
	int ModelCount() const { return m_ModelDict.Count(); }
	int SpriteCount() const { return m_SpriteDict.Count(); }
	int LightingRecordCount() const { return m_LightingRecords.Count(); }
	const DetailLightingRecord &LightingRecord(int index) const { return m_LightingRecords[index]; }
	IMaterial *SpriteMaterial() const { return m_SpriteMaterial; }
	// The light-style map: the packed lighting range of an object with light
	// styles, false for one without.
	bool FindLightStyles(const CDetailModel *object, uint32 &packed) const;
	void InsertLightStyles(const CDetailModel *object, uint32 packed);
	void RemoveLightStyles(const CDetailModel *object);
	const DetailSpriteRecord &Sprite(int index) const { return m_SpriteDict[index]; }

private:
	void ReadModelDictionary(CUtlByteBuffer &buffer);
	void ReadSpriteDictionary(CUtlByteBuffer &buffer);
	void ReadObjects(CUtlByteBuffer &buffer);
	void ReadLighting(CUtlByteBuffer &buffer);
	void CheckLightStyleRanges();
	void FreeLevel();
	IMaterial *ChooseMaterial();
	// The leaf's object range, kept inside the object array.
	void LeafRange(int leaf, int &first, int &count);
	// Quads an object of the type takes of a batch.
	static int QuadsOfType(int type);
	int BatchLimit(IMaterial *material, IMesh *&mesh);

	CUtlVector<const EngineModel *> m_ModelDict;
	std::vector<CDetailModel> m_Objects;
	CUtlVector<DetailSpriteRecord> m_SpriteDict;
	CUtlVector<DetailLightingRecord> m_LightingRecords;
	CMaterialRef m_SpriteMaterial;
	CMaterialRef m_WireframeMaterial;

	// The in-leaf pass.
	int m_nSpriteCount = 0;
	int m_nFirstUndrawnSprite = 0;
	int m_nSortedLeaf = -1;
	std::vector<SortEntry> m_SortedSprites;
	// The full pass's buffer, kept between passes.
	std::vector<SortEntry> m_PassSprites;

	// The origin of the view being faded.
	Vector m_vecFadeOrigin{0.0f, 0.0f, 0.0f};

	float m_flDefaultFadeStart = 0.0f;
	float m_flDefaultFadeEnd = 0.0f;

	CUtlMap<const CDetailModel *, uint32, int> m_LightStyles;
};

CDetailObjectSystem *DetailObjectSystem();


