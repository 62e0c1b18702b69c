/*
 * Loads a map's detail props, fades and turns them for the viewer, and draws their sprites back to
 * front. The lump is read as models, sprites, then objects, because each object is checked against
 * the two dictionaries; lighting follows, and only then can the objects' light ranges be checked.
 * The objects lie in one array, and the leaf system keeps for a leaf the index range that the list
 * building and the sprite passes read back. Light styles sit outside the objects in a map keyed by
 * object address, so an object that moves or dies has to take its entry along.
 */
#include "client/view/detailobjectsystem.h"
#include "client/world/environmententities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hlclient.h"
#include "client/player/baseplayer.h"
#include "client/view/clientleafsystem.h"
#include "client/view/iviewrender.h"
#include "client/view/viewconvars.h"
#include "client/world/meshbuilder.h"
#include "client/world/worldentities.h"
#include "engine/iengineclient.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imesh.h"
#include "engine/imodelinfo.h"
#include "engine/ivmodelrender.h"
#include "engine/studio.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/halffloat.h"
#include "tier1/matrix3x4.h"
#include "tier1/utlbytebuffer.h"

ConVar cl_detaildist("cl_detaildist", "1200", 0, "Distance at which detail props are no longer visible");
ConVar cl_detailfade("cl_detailfade", "400", 0, "Distance across which detail props fade in");
ConVar mat_fullbright("mat_fullbright", "0", FCVAR_CHEAT);

namespace
{
const char *const kSpriteMaterial = "detail/detailsprites";
const char *const kWireframeMaterial = "debug/debugspritewireframe";
const char *const kTextureGroup = "Other textures";
// Leaf ranges are 16-bit: objects beyond this index cannot be given a leaf.
constexpr int kMaxObjects = 0x10000;
// The index has to fit the low 24 bits of the packed light-style value, whose top 8 bits hold the
// count.
constexpr int32 kMaxLightStyleIndex = 1 << 24;
constexpr int kMaxLightStyleCount = 100;

template <typename T> T ReadLE(const uint8 *bytes)
{
	// Copying the bytes lets a field be read at any offset, aligned or not.
	T value;
	memcpy(&value, bytes, sizeof(T));
	return value;
}

int BytesLeft(const CUtlByteBuffer &buffer)
{
	return std::max(0, buffer.TellMaxPut() - buffer.TellGet());
}

// Reads a count of records of recordSize bytes: a negative count reads none
// and a count beyond the bytes left reads the whole records there are.
int ReadCount(CUtlByteBuffer &buffer, int recordSize, const char *what)
{
	// Too short even for a count. Moving to the tail makes the next ReadCount find nothing left
	// and return 0 without a second warning.
	if (BytesLeft(buffer) < 4)
	{
		if (BytesLeft(buffer) > 0)
			Warning("Detail props: the %s count is cut off\n", what);
		buffer.SeekRead(CUtlByteBuffer::SEEK_TAIL, 0);
		return 0;
	}
	const int32 count = buffer.ReadInt32();
	// Rounds down to whole records: 100 bytes left at 30 bytes each give 3, so a count of 5 is cut
	// to 3.
	const int whole = BytesLeft(buffer) / recordSize;
	if (count < 0 || count > whole)
	{
		Warning("Detail props: %d %s, %d of them in the lump\n", count, what, count < 0 ? 0 : whole);
		return count < 0 ? 0 : whole;
	}
	return count;
}

bool LessByAddress(const CDetailModel *const &a, const CDetailModel *const &b)
{
	return a < b;
}

// The shared matrix of GetRenderToWorldMatrix.
Matrix3x4 s_RenderToWorld;


float DistanceSqr(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return DotProduct(d, d);
}

uint8 ColourByte(float channel)
{
	const float scaled = channel * 255.0f;
	// Written as a negated test so that NaN gives 0 as well as negative light does. Other values
	// are cut down, not rounded: 0.5 becomes 127.5 and then 127.
	if (!(scaled > 0.0f))
		return 0;
	return scaled >= 255.0f ? 255 : static_cast<uint8>(scaled);
}
} // namespace

// ---------------------------------------------------------------------------
// Lump records

DetailObjectLumpRecord DetailObjectLumpRecord::Decode(const uint8 *bytes)
{
	DetailObjectLumpRecord record;
	// Fields are picked by byte offset, passing over bytes 37 to 39, 41 to 43 and 45 to 47, so the
	// caller must supply at least 52 bytes. Nothing is validated here; ReadObjects checks the
	// leaf, the dictionary index and the light range.
	record.m_Origin.Init(ReadLE<float>(bytes), ReadLE<float>(bytes + 4), ReadLE<float>(bytes + 8));
	record.m_Angles.Init(ReadLE<float>(bytes + 12), ReadLE<float>(bytes + 16), ReadLE<float>(bytes + 20));
	record.m_nDetailModel = ReadLE<uint16>(bytes + 24);
	record.m_nLeaf = ReadLE<uint16>(bytes + 26);
	record.m_Lighting.r = bytes[28];
	record.m_Lighting.g = bytes[29];
	record.m_Lighting.b = bytes[30];
	record.m_Lighting.exponent = static_cast<int8>(bytes[31]);
	record.m_nLightStyles = ReadLE<int32>(bytes + 32);
	record.m_nLightStyleCount = bytes[36];
	record.m_nOrientation = bytes[40];
	record.m_nType = bytes[44];
	record.m_flScale = ReadLE<float>(bytes + 48);
	return record;
}

// ---------------------------------------------------------------------------
// CDetailModel

CDetailModel::CDetailModel() : m_nFlags(0), m_nAlpha(255), m_pModel(nullptr)
{
	m_Origin.Init();
	m_Angles.Init();
	m_Lighting = ColorRGBExp{255, 255, 255, 0};
}

CDetailModel::~CDetailModel()
{
	// An entry left behind would be found by a later object built at the same address.
	if (HasLightStyles())
		DetailObjectSystem()->RemoveLightStyles(this);
}

CDetailModel::CDetailModel(CDetailModel &&other) noexcept
	: CDefaultClientRenderable(), m_Origin(other.m_Origin), m_Angles(other.m_Angles), m_Lighting(other.m_Lighting),
	  m_nFlags(other.m_nFlags), m_nAlpha(other.m_nAlpha), m_pModel(nullptr)
{
	// Copied as raw bytes because for a sprite this storage holds the index and scale of m_Sprite
	// and no pointer.
	memcpy(static_cast<void *>(&m_pModel), static_cast<const void *>(&other.m_pModel), sizeof(m_pModel));
	// The light-style entry is keyed by address: it moves with the object.
	uint32 packed = 0;
	if (other.HasLightStyles() && DetailObjectSystem()->FindLightStyles(&other, packed))
	{
		DetailObjectSystem()->RemoveLightStyles(&other);
		DetailObjectSystem()->InsertLightStyles(this, packed);
	}
	// The moved-from object no longer owns an entry, so its destructor must not ask for one to be
	// removed.
	other.m_nFlags &= static_cast<uint8>(~FLAG_LIGHT_STYLES);
}

void CDetailModel::InitCommon(const DetailObjectLumpRecord &record, uint32 lightStyles)
{
	m_Lighting = record.m_Lighting;
	// The top byte is the number of styles. When it is zero there is neither flag nor map entry,
	// and only the base lighting applies.
	if (lightStyles >> 24)
	{
		m_nFlags |= FLAG_LIGHT_STYLES;
		DetailObjectSystem()->InsertLightStyles(this, lightStyles);
	}
	// The low two bits hold the orientation, and larger values wrap: 5 is stored as 1. The other
	// bits, with the light-style flag set just above, are kept.
	m_nFlags = static_cast<uint8>((m_nFlags & ~3) | (record.m_nOrientation & 3));
	m_Origin = record.m_Origin;
	m_Angles = record.m_Angles;
	m_nAlpha = 255;
}

void CDetailModel::InitModel(const DetailObjectLumpRecord &record, const EngineModel *model, uint32 lightStyles)
{
	InitCommon(record, lightStyles);
	// Clears bits 2 and 3, which leaves type 0, the value that ReadObjects takes for a model.
	m_nFlags = static_cast<uint8>(m_nFlags & 0xF3);
	m_pModel = model;
}

void CDetailModel::InitSprite(const DetailObjectLumpRecord &record, int objectIndex, uint32 lightStyles)
{
	InitCommon(record, lightStyles);
	m_Sprite.m_nIndex = record.m_nDetailModel;
	// The scale is kept as a 16-bit half float, so GetSpriteScale may return a slightly rounded
	// value.
	m_Sprite.m_nScale = FloatToHalf(record.m_flScale);
	// The mask clears bits 2, 3 and 5, and the type goes into bits 2 and 3: type 2 is stored as 8.
	// InitCommon has to run first, since its orientation and light-style bits are kept here.
	uint8 flags = static_cast<uint8>((m_nFlags & 0xD3) | ((record.m_nType & 3) << 2));
	// Every second object is mirrored. The choice hangs on the index alone, so the same map always
	// gives the same picture.
	if (objectIndex & 1)
		flags |= FLAG_FLIPPED;
	m_nFlags = flags;
}

float CDetailModel::GetSpriteScale() const
{
	return HalfToFloat(m_Sprite.m_nScale);
}

void CDetailModel::DropLightStyles()
{
	// The entry goes before the flag, because HasLightStyles reads the flag.
	if (HasLightStyles())
		DetailObjectSystem()->RemoveLightStyles(this);
	m_nFlags &= static_cast<uint8>(~FLAG_LIGHT_STYLES);
}

void CDetailModel::UpdateFacing(const Vector &viewOrigin)
{
	const int orientation = GetOrientation();
	// Any other orientation keeps the angles that came from the map.
	if (orientation != DETAIL_ORIENT_SCREEN_ALIGNED && orientation != DETAIL_ORIENT_SCREEN_ALIGNED_VERTICAL)
		return;
	Vector toViewer = viewOrigin - m_Origin;
	// Without the height difference the prop turns about the vertical axis only: a viewer at (100,
	// 0, 50) from it is faced along (100, 0, 0).
	if (orientation == DETAIL_ORIENT_SCREEN_ALIGNED_VERTICAL)
		toViewer.z = 0.0f;
	DirectionToAngles(toViewer, m_Angles);
}

void CDetailModel::DrawSprite(MeshBuilder &builder, const DetailSpriteRecord &sprite)
{
	float colour[3];
	GetColourModulation(colour);
	const uint8 r = ColourByte(colour[0]);
	const uint8 g = ColourByte(colour[1]);
	const uint8 b = ColourByte(colour[2]);
	const uint8 a = m_nAlpha;

	const float scale = GetSpriteScale();
	Vector right, up;
	AnglesToVectors(m_Angles, nullptr, &right, &up);

	// Flipping swaps the horizontal texture coordinates only; the quad itself stays where it is.
	const float u0 = IsFlipped() ? sprite.m_TexUpperLeftU : sprite.m_TexLowerRightU;
	const float u1 = IsFlipped() ? sprite.m_TexLowerRightU : sprite.m_TexUpperLeftU;
	const float vTop = sprite.m_TexUpperLeftV;
	const float vBottom = sprite.m_TexLowerRightV;

	// The record gives the corners relative to the origin, in unscaled units. With scale 2 and X
	// from -8 to 8 the quad starts 16 units against right and is 32 wide. The height vector runs
	// from the upper to the lower edge, so Y from 16 to 0 gives 32 units against up.
	const Vector corner = m_Origin + right * (scale * sprite.m_UpperLeftX) + up * (scale * sprite.m_UpperLeftY);
	const Vector height = up * (scale * (sprite.m_LowerRightY - sprite.m_UpperLeftY));
	const Vector width = right * (scale * (sprite.m_LowerRightX - sprite.m_UpperLeftX));

	// The corners go round the quad (upper left, lower left, lower right, upper right), and coords
	// must keep the same order or the texture is twisted.
	const Vector positions[4] = {corner, corner + height, corner + height + width, corner + width};
	const float coords[4][2] = {{u0, vTop}, {u0, vBottom}, {u1, vBottom}, {u1, vTop}};
	for (int i = 0; i < 4; ++i)
	{
		builder.SetPosition(positions[i]);
		builder.SetColor4ub(r, g, b, a);
		builder.SetTexCoord2f(0, coords[i][0], coords[i][1]);
		builder.NextVertex();
	}
}

bool CDetailModel::WantsToBeDrawn()
{
	return !ActiveClientMode || ActiveClientMode->AllowsDetailObjects();
}

bool CDetailModel::IsTranslucentModel()
{
	// A prop in the fade band has to blend even when its model is opaque.
	if (m_nAlpha < 255)
		return true;
	const EngineModel *model = GetModelPointer();
	return model && modelinfoclient && modelinfoclient->IsTranslucent(model);
}

const EngineModel *CDetailModel::GetModelPointer() const
{
	// The storage is a pointer for models only. Going through this method gives null for a sprite,
	// so drawing, bones and bounds all treat it as having no model.
	return GetType() == DETAIL_PROP_TYPE_MODEL ? m_pModel : nullptr;
}

int CDetailModel::DrawModelNow(int flags)
{
	const EngineModel *model = GetModelPointer();
	// Alpha 0 is what VisitLeaf gives to objects out of range.
	if (m_nAlpha == 0 || !model || !modelrender)
		return 0;
	ModelRenderInfo info{};
	info.flags = flags;
	info.pRenderable = this;
	info.instance = MODEL_INSTANCE_INVALID;
	// A detail prop is not an entity, so it has no index to pass.
	info.entity_index = -1;
	info.pModel = model;
	info.origin = m_Origin;
	info.angles = m_Angles;
	info.skin = 0;
	info.body = 0;
	return modelrender->DrawModel(info);
}

void CDetailModel::AddLight(const ColorRGBExp &lighting, float scale, float *colour)
{
	// The signed exponent -128..127 is shifted to the table index 0..255: exponent 0 reads entry
	// 128.
	const float factor = ExponentTable[static_cast<uint8>(lighting.exponent + 128)] * scale;
	colour[0] += lighting.r * factor;
	colour[1] += lighting.g * factor;
	colour[2] += lighting.b * factor;
}

void CDetailModel::GetColourModulation(float *colour)
{
	// Fullbright leaves before any light is gathered and also skips the gamma step.
	if (mat_fullbright.GetInt() == 1)
	{
		colour[0] = colour[1] = colour[2] = 1.0f;
		return;
	}
	Vector dynamic(0.0f, 0.0f, 0.0f);
	float style0 = 1.0f;
	if (engine)
	{
		const Vector normal(1.0f, 0.0f, 0.0f);
		engine->ComputeDynamicLighting(m_Origin, &normal, dynamic);
		// Style 0 scales the base lighting; the records added below each bring their own style.
		style0 = engine->LightStyleValue(0);
	}
	colour[0] = colour[1] = colour[2] = 0.0f;
	AddLight(m_Lighting, style0, colour);
	for (int i = 0; i < 3; ++i)
		colour[i] += dynamic[i];

	CDetailObjectSystem *system = DetailObjectSystem();
	uint32 packed = 0;
	if (HasLightStyles() && system->FindLightStyles(this, packed))
	{
		// Unpacks what ReadObjects packed: 0x03000010 means 3 records from index 16, that is 16,
		// 17 and 18. The loop also stops at the end of the lighting records.
		const int first = static_cast<int>(packed & 0xFFFFFF);
		const int count = static_cast<int>(packed >> 24);
		for (int i = 0; i < count && first + i < system->LightingRecordCount(); ++i)
		{
			const DetailLightingRecord &record = system->LightingRecord(first + i);
			const float value = engine ? engine->LightStyleValue(record.m_nStyle) : 1.0f;
			// A style that is dark at the moment adds nothing, so its record is skipped.
			if (value != 0.0f)
				AddLight(record.m_Lighting, value, colour);
		}
	}
	// Light is summed in linear space, so the conversion to gamma has to come last.
	if (engine)
		engine->LinearToGamma(colour, colour);
}

bool CDetailModel::BuildBoneTransforms(Matrix3x4 *boneToWorld, int maxBones, int boneMask, float currentTime)
{
	const EngineModel *model = GetModelPointer();
	if (!model)
		return false;
	const StudioHeader *header = modelinfoclient ? modelinfoclient->GetStudiomodel(model) : nullptr;
	// Limited to maxBones so that the caller's array is not overrun.
	const int bones = header ? std::min(header->m_nBoneCount, maxBones) : 0;
	Matrix3x4 matrix;
	AnglesOriginToMatrix3x4(m_Angles, m_Origin, matrix);
	// Each bone gets the prop's own placement, so the model stands rigid and is never animated.
	for (int i = 0; i < bones; ++i)
		CopyMatrix3x4(matrix, boneToWorld[i]);
	return true;
}

void CDetailModel::GetDrawBounds(Vector &mins, Vector &maxs)
{
	const EngineModel *model = GetModelPointer();
	const int type = model && modelinfoclient ? modelinfoclient->GetModelType(model) : MODEL_TYPE_BAD;
	// Without modelinfoclient the type is MODEL_TYPE_BAD, so the call inside this branch cannot
	// meet a null pointer. Anything but a studio or brush model gets an empty box at the origin.
	if (type == MODEL_TYPE_STUDIO || type == MODEL_TYPE_BRUSH)
	{
		modelinfoclient->GetModelRenderBounds(model, mins, maxs);
		return;
	}
	mins.Init();
	maxs.Init();
}

void CDetailModel::GetDrawBoundsWorld(Vector &mins, Vector &maxs)
{
	ComputeWorldRenderBounds(this, mins, maxs);
}

const Matrix3x4 &CDetailModel::GetRenderToWorldMatrix()
{
	// The matrix is shared by all objects: the returned reference holds only until the next call
	// on any of them. Copy it to keep it, as GetAttachmentMatrix does.
	AnglesOriginToMatrix3x4(m_Angles, m_Origin, s_RenderToWorld);
	return s_RenderToWorld;
}

bool CDetailModel::GetAttachmentMatrix(int, Matrix3x4 &matrix)
{
	// The attachment number is ignored; any attachment is the prop's own placement.
	CopyMatrix3x4(GetRenderToWorldMatrix(), matrix);
	return true;
}

bool CDetailModel::GetAttachmentPlacement(int, Vector &origin, QAngle &angles)
{
	origin = m_Origin;
	angles = m_Angles;
	return true;
}

// ---------------------------------------------------------------------------
// Level load and unload

CDetailObjectSystem::CDetailObjectSystem()
	: CJournaledGameSystem("DetailObjectSystem", "CDetailObjectSystem::InitSystem",
		  "CDetailObjectSystem::ShutdownSystem"),
	  m_LightStyles(0, 0, LessByAddress)
{
	m_ModelDict.EnsureCapacity(32);
	m_SpriteDict.EnsureCapacity(32);
	// AddLight looks its factors up by exponent, so the table is built before there is an object
	// to light.
	BuildExponentTable();
}

CDetailObjectSystem::~CDetailObjectSystem()
{
	// The objects' destructors ask the (static) system for their map
	// entries: clear them while it is whole.
	m_Objects.clear();
}

bool CDetailObjectSystem::InitSystem()
{
	CJournaledGameSystem::InitSystem();
	// Remembered because OnLevelLoadAfterEntities overwrites both convars. Without these copies
	// the shorter distances of one map would carry over to the next.
	m_flDefaultFadeStart = cl_detailfade.GetFloat();
	m_flDefaultFadeEnd = cl_detaildist.GetFloat();
	return true;
}

void CDetailObjectSystem::OnLevelLoadBeforeEntities()
{
	m_SpriteMaterial.Acquire(kSpriteMaterial, kTextureGroup);
	m_WireframeMaterial.Acquire(kWireframeMaterial, kTextureGroup);
	if (!engine)
		return;

	const int version = engine->GetGameLumpVersion(GAMELUMP_DETAIL_PROPS);
	int size = engine->GetGameLumpSize(GAMELUMP_DETAIL_PROPS);
	// A map that has no detail props lump at all has no detail props; only a
	// lump of an older version is worth a warning.
	if (version == 0 && size <= 0)
		return;
	if (version < GAMELUMP_DETAIL_PROPS_VERSION)
	{
		Warning("Map uses old detail prop file format.. ignoring detail props\n");
		return;
	}

	// The same storage is used again for the lighting lump below and grows if that one is larger.
	std::vector<uint8> bytes(static_cast<size_t>(std::max(size, 0)));
	if (size > 0 && engine->LoadGameLump(GAMELUMP_DETAIL_PROPS, bytes.data(), size))
	{
		CUtlByteBuffer buffer(bytes.data(), size, CUtlByteBuffer::READ_ONLY);
		ReadModelDictionary(buffer);
		// For a version above the known one only the model names are read; the level then has no
		// sprites and no objects.
		if (version == GAMELUMP_DETAIL_PROPS_VERSION)
		{
			ReadSpriteDictionary(buffer);
			ReadObjects(buffer);
		}
	}
	if (!m_Objects.empty())
		PrecacheMaterialByName(kSpriteMaterial);

	// The light ranges in the objects index the records of whichever lump is chosen here.
	const bool hdr = g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->GetHDRType() != HDR_TYPE_NONE;
	const int lightingLump = hdr ? GAMELUMP_DETAIL_PROP_LIGHTING_HDR : GAMELUMP_DETAIL_PROP_LIGHTING;
	size = engine->GetGameLumpSize(lightingLump);
	if (size > static_cast<int>(bytes.size()))
		bytes.resize(static_cast<size_t>(size));
	if (size > 0 && engine->LoadGameLump(lightingLump, bytes.data(), size))
	{
		CUtlByteBuffer buffer(bytes.data(), size, CUtlByteBuffer::READ_ONLY);
		ReadLighting(buffer);
	}
	// This has to follow both reads. If no lighting was loaded there are 0 records, and every
	// light-style range is dropped.
	CheckLightStyleRanges();
}

void CDetailObjectSystem::ReadModelDictionary(CUtlByteBuffer &buffer)
{
	const int count = ReadCount(buffer, DETAIL_NAME_LENGTH, "detail models");
	char name[DETAIL_NAME_LENGTH];
	for (int i = 0; i < count; ++i)
	{
		buffer.GetBytes(name, DETAIL_NAME_LENGTH);
		// A name that fills its whole field has no terminator of its own.
		name[DETAIL_NAME_LENGTH - 1] = '\0';
		const EngineModel *model = engine->LoadModel(name, true);
		if (model && modelinfoclient && modelinfoclient->UsesVertexLitMaterials(model))
		{
			Warning("Detail prop model %s is using vertex-lit materials!\nIt must use unlit materials!\n", name);
			model = engine->LoadModel("models/error.mdl", false);
		}
		// A null model is added too: objects refer to models by position, and a gap would shift
		// all later ones.
		m_ModelDict.AddToTail(model);
	}
}

void CDetailObjectSystem::ReadSpriteDictionary(CUtlByteBuffer &buffer)
{
	const int count = ReadCount(buffer, DETAIL_SPRITE_RECORD_SIZE, "detail sprites");
	m_SpriteDict.EnsureCapacity(count);
	for (int i = 0; i < count; ++i)
	{
		uint8 bytes[DETAIL_SPRITE_RECORD_SIZE];
		buffer.GetBytes(bytes, DETAIL_SPRITE_RECORD_SIZE);
		DetailSpriteRecord sprite;
		// The lump record is taken over as it lies, so DetailSpriteRecord must match its layout
		// and be no larger than DETAIL_SPRITE_RECORD_SIZE.
		memcpy(&sprite, bytes, sizeof(sprite));
		m_SpriteDict.AddToTail(sprite);
	}
}

void CDetailObjectSystem::ReadObjects(CUtlByteBuffer &buffer)
{
	const int count = ReadCount(buffer, DETAIL_OBJECT_RECORD_SIZE, "detail objects");
	// The light-style map is keyed by the objects' addresses: the array is
	// never reallocated while the level is loaded.
	m_Objects.reserve(static_cast<size_t>(count));
	const int leafCount = engine->GetLevelLeafCount();
	IClientLeafSystem *leafSystem = ClientLeafSystem();

	// Bad records are counted in the loop and reported once per kind at the end, so a broken map
	// does not flood the console.
	int badLeaf = 0, badModel = 0, badSprite = 0, tooMany = 0, badStyles = 0;
	int currentLeaf = -1, first = 0, inLeaf = 0;
	for (int i = 0; i < count; ++i)
	{
		uint8 bytes[DETAIL_OBJECT_RECORD_SIZE];
		buffer.GetBytes(bytes, DETAIL_OBJECT_RECORD_SIZE);
		const DetailObjectLumpRecord record = DetailObjectLumpRecord::Decode(bytes);
		const bool model = record.m_nType == 0;
		// The checks come before any change to the leaf run, so a skipped record neither opens nor
		// closes a range.
		if (record.m_nLeaf >= leafCount)
		{
			++badLeaf;
			continue;
		}
		if (model ? record.m_nDetailModel >= m_ModelDict.Count() : record.m_nDetailModel >= m_SpriteDict.Count())
		{
			++(model ? badModel : badSprite);
			continue;
		}
		if (static_cast<int>(m_Objects.size()) >= kMaxObjects)
		{
			++tooMany;
			continue;
		}
		// A range is one run of indices, so the lump has to keep the objects of a leaf together.
		// Records in leaves 5, 5, 7 give leaf 5 first 0 and count 2, and leaf 7 first 2 and count
		// 1.
		if (record.m_nLeaf != currentLeaf)
		{
			if (currentLeaf != -1)
				leafSystem->SetLeafDetailRange(currentLeaf, first, inLeaf);
			currentLeaf = record.m_nLeaf;
			first = static_cast<int>(m_Objects.size());
			inLeaf = 0;
		}
		uint32 lightStyles = 0;
		if (record.m_nLightStyleCount != 0)
		{
			// A bad range costs the object only its styles; it is still created with its base
			// lighting. A good one is packed with the count on top: index 16 and count 3 make
			// 0x03000010.
			if (record.m_nLightStyles < 0 || record.m_nLightStyles >= kMaxLightStyleIndex ||
				record.m_nLightStyleCount >= kMaxLightStyleCount)
				++badStyles;
			else
				lightStyles = static_cast<uint32>(record.m_nLightStyles) |
							  (static_cast<uint32>(record.m_nLightStyleCount) << 24);
		}
		const int index = static_cast<int>(m_Objects.size());
		// The object is built in its final place and filled in afterwards, so that the address
		// stored with its light styles is the lasting one.
		m_Objects.emplace_back();
		if (model)
			m_Objects.back().InitModel(record, m_ModelDict[record.m_nDetailModel], lightStyles);
		else
			m_Objects.back().InitSprite(record, index, lightStyles);
		++inLeaf;
	}
	// No change of leaf follows the last run, so it is closed here.
	if (currentLeaf != -1)
		leafSystem->SetLeafDetailRange(currentLeaf, first, inLeaf);

	if (badLeaf)
		Warning("Detail props: skipped %d objects in leaves the map does not have\n", badLeaf);
	if (badModel)
		Warning("Detail props: skipped %d objects naming no detail model\n", badModel);
	if (badSprite)
		Warning("Detail props: skipped %d objects naming no detail sprite\n", badSprite);
	if (tooMany)
		Warning("Detail props: skipped %d objects beyond the first %d\n", tooMany, kMaxObjects);
	if (badStyles)
		Warning("Detail props: %d objects lose their light styles (bad lighting range)\n", badStyles);
}

void CDetailObjectSystem::ReadLighting(CUtlByteBuffer &buffer)
{
	const int count = ReadCount(buffer, DETAIL_LIGHTING_RECORD_SIZE, "detail lighting records");
	m_LightingRecords.EnsureCapacity(count);
	for (int i = 0; i < count; ++i)
	{
		uint8 bytes[DETAIL_LIGHTING_RECORD_SIZE];
		buffer.GetBytes(bytes, DETAIL_LIGHTING_RECORD_SIZE);
		DetailLightingRecord record;
		record.m_Lighting = ColorRGBExp{bytes[0], bytes[1], bytes[2], static_cast<int8>(bytes[3])};
		record.m_nStyle = bytes[4];
		m_LightingRecords.AddToTail(record);
	}
}

void CDetailObjectSystem::CheckLightStyleRanges()
{
	int dropped = 0;
	for (CDetailModel &object : m_Objects)
	{
		uint32 packed = 0;
		if (!object.HasLightStyles() || !FindLightStyles(&object, packed))
			continue;
		// First index 16 with count 3 ends at 19 and so needs at least 19 records; with 18 the
		// object loses all its styles, not just the last one.
		const int64 end = static_cast<int64>(packed & 0xFFFFFF) + static_cast<int64>(packed >> 24);
		if (end > m_LightingRecords.Count())
		{
			object.DropLightStyles();
			++dropped;
		}
	}
	if (dropped)
		Warning("Detail props: %d objects lose their light styles (beyond the %d lighting records)\n", dropped,
			m_LightingRecords.Count());
}

void CDetailObjectSystem::OnLevelLoadAfterEntities()
{
	C_World *world = GetClientWorldEntity();
	const char *material = world && world->m_iszDetailSpriteMaterial[0] ? world->m_iszDetailSpriteMaterial
																		  : kSpriteMaterial;
	// Replaces the default sprite material acquired before the entities, since the world's own
	// choice can be read only now.
	m_SpriteMaterial.Acquire(material, kTextureGroup);
	if (C_EnvDetailController *controller = CurrentDetailController())
	{
		// The controller can shorten the distances but not lengthen them: with defaults of 400 and
		// 1200, its 600 and 800 give 400 and 800.
		cl_detailfade.SetFloatValue(std::min(m_flDefaultFadeStart, controller->m_flFadeStartDist));
		cl_detaildist.SetFloatValue(std::min(m_flDefaultFadeEnd, controller->m_flFadeEndDist));
	}
	else
	{
		cl_detailfade.SetFloatValue(m_flDefaultFadeStart);
		cl_detaildist.SetFloatValue(m_flDefaultFadeEnd);
	}
}

void CDetailObjectSystem::FreeLevel()
{
	// The objects go first, while the map still holds the entries that their destructors remove.
	m_Objects.clear();
	m_Objects.shrink_to_fit();
	m_LightStyles.RemoveAll();
	m_ModelDict.RemoveAll();
	m_SpriteDict.RemoveAll();
	m_LightingRecords.RemoveAll();
	// The sorted sprites are indices into the array just freed. Resetting the leaf keeps a leaf of
	// the same number in the next level from reusing them.
	m_nSortedLeaf = -1;
	m_nSpriteCount = 0;
	m_nFirstUndrawnSprite = 0;
}

void CDetailObjectSystem::OnLevelUnloadBeforeEntities()
{
	FreeLevel();
	m_SpriteMaterial.Release();
}

void CDetailObjectSystem::OnLevelUnloadAfterEntities()
{
	m_WireframeMaterial.Release();
}

IClientRenderable *CDetailObjectSystem::GetDetailRenderable(int index)
{
	if (index < 0 || index >= ObjectCount())
		return nullptr;
	CDetailModel &object = m_Objects[static_cast<size_t>(index)];
	// Sprites are not renderables of their own; they are drawn in batches by the translucent
	// passes.
	return object.GetType() == DETAIL_PROP_TYPE_MODEL ? &object : nullptr;
}

bool CDetailObjectSystem::FindLightStyles(const CDetailModel *object, uint32 &packed) const
{
	const int found = m_LightStyles.Find(object);
	// On failure packed is left untouched.
	if (!m_LightStyles.IsValidIndex(found))
		return false;
	packed = m_LightStyles.Element(found);
	return true;
}

void CDetailObjectSystem::InsertLightStyles(const CDetailModel *object, uint32 packed)
{
	m_LightStyles.Insert(object, packed);
}

void CDetailObjectSystem::RemoveLightStyles(const CDetailModel *object)
{
	m_LightStyles.Remove(object);
}

// ---------------------------------------------------------------------------
// Fading

void CDetailObjectSystem::BuildFadeContext(FadeContext &context)
{
	float factor = 1.0f;
	if (C_BasePlayer *player = C_BasePlayer::LocalPlayer())
		factor = player->FieldOfViewScale();
	// Catches zero, negative and NaN factors before the divisions below.
	if (!(factor > 0.0f))
		factor = 1.0f;
	const float distance = cl_detaildist.GetFloat();
	const float fade = cl_detailfade.GetFloat();
	context.m_flMaxDistSqr = distance * distance / factor;
	const float fadeStart = (distance - fade) / factor;
	// When the fade is as long as the whole distance or longer, the start becomes 0, and
	// ComputeAlpha takes that to mean no fading at all. With factor 1, distance 1200 and fade 400,
	// the band runs from 640000 to 1440000 in squared units.
	context.m_flFadeStartDistSqr = fadeStart > 0.0f ? fadeStart * fadeStart : 0.0f;
	context.m_flFalloffFactor = 255.0f / (context.m_flMaxDistSqr - context.m_flFadeStartDistSqr);
}

uint8 CDetailObjectSystem::ComputeAlpha(const FadeContext &context, float distSqr)
{
	if (context.m_flFadeStartDistSqr > 0.0f && distSqr > context.m_flFadeStartDistSqr)
	{
		// The fade is linear in the squared distance: with a band from 640000 to 1440000, an
		// object at 1040000 gets 400000 * 255 / 800000 = 127.5, stored as 127.
		const float alpha = (context.m_flMaxDistSqr - distSqr) * context.m_flFalloffFactor;
		// Inside the fade band the value lies in 0..255.
		return alpha > 0.0f ? static_cast<uint8>(std::min(alpha, 255.0f)) : 0;
	}
	return 255;
}

void CDetailObjectSystem::LeafRange(int leaf, int &first, int &count)
{
	ClientLeafSystem()->GetLeafDetailRange(leaf, first, count);
	// The range is cut to the array: with 10 objects, first 8 and count 5 leave 2. The count is
	// limited after first, since it depends on it.
	first = std::clamp(first, 0, ObjectCount());
	count = std::clamp(count, 0, ObjectCount() - first);
}

void CDetailObjectSystem::BuildDetailObjectRenderLists(const Vector &viewOrigin)
{
	CallJournal_RecordFrame("CDetailObjectSystem::BuildDetailObjectRenderLists");
	if ((ActiveClientMode && !ActiveClientMode->AllowsDetailObjects()) || r_DrawDetailProps.GetInt() == 0 ||
		m_Objects.empty())
		return;
	FadeContext context;
	context.m_nBuildNumber = TheViewRender ? TheViewRender->GetWorldListBuildCount() : 0;
	if (modelinfoclient)
	{
		// A material proxy can change how a model blends while the game runs, so its translucency
		// is worked out again before the lists are built.
		for (int i = m_ModelDict.Count() - 1; i >= 0; --i)
		{
			if (m_ModelDict[i] && modelinfoclient->ModelHasMaterialProxy(m_ModelDict[i]))
				modelinfoclient->RecomputeTranslucency(m_ModelDict[i]);
		}
	}
	BuildFadeContext(context);
	// VisitLeaf measures from this member, so it is set before the enumeration starts.
	m_vecFadeOrigin = viewOrigin;
	// The context is a local passed as an integer; it is valid only for VisitLeaf calls made
	// before the enumeration returns.
	if (ISpatialQuery *query = engine ? engine->GetBSPTreeQuery() : nullptr)
		query->EnumerateLeavesInSphere(viewOrigin, cl_detaildist.GetFloat(), this,
			reinterpret_cast<intptr_t>(&context));
}

bool CDetailObjectSystem::VisitLeaf(int leaf, intptr_t contextValue)
{
	const FadeContext &context = *reinterpret_cast<const FadeContext *>(contextValue);
	int first = 0, count = 0;
	ClientLeafSystem()->MarkLeafDetailDrawn(leaf, context.m_nBuildNumber, first, count);
	first = std::clamp(first, 0, ObjectCount());
	count = std::clamp(count, 0, ObjectCount() - first);
	for (int i = first; i < first + count; ++i)
	{
		CDetailModel &object = m_Objects[static_cast<size_t>(i)];
		const float distSqr = DistanceSqr(object.GetDrawOrigin(), m_vecFadeOrigin);
		// A leaf may reach into the sphere while some of its objects lie outside, so each object
		// is tested by itself.
		if (distSqr < context.m_flMaxDistSqr)
		{
			object.SetAlpha(ComputeAlpha(context, distSqr));
			object.UpdateFacing(m_vecFadeOrigin);
		}
		else
		{
			object.SetAlpha(0);
		}
	}
	return true;
}

// ---------------------------------------------------------------------------
// Translucent sprites

int CDetailObjectSystem::QuadsOfType(int type)
{
	// A model takes no quads because it is drawn through DrawModelNow. The passes size their
	// batches by these numbers, and the mask keeps the index inside the table.
	static const int kQuads[4] = {0, 1, 4, 3};
	return kQuads[type & 3];
}

int CDetailObjectSystem::SortSpritesBackToFront(int leaf, const Vector &viewOrigin, SortEntry *entries, int capacity)
{
	int first = 0, count = 0;
	LeafRange(leaf, first, count);
	FadeContext context;
	BuildFadeContext(context);
	int written = 0;
	for (int i = first; i < first + count; ++i)
	{
		CDetailModel &object = m_Objects[static_cast<size_t>(i)];
		const float distSqr = DistanceSqr(object.GetDrawOrigin(), viewOrigin);
		if (!(distSqr < context.m_flMaxDistSqr))
			continue;
		object.SetAlpha(ComputeAlpha(context, distSqr));
		object.UpdateFacing(viewOrigin);
		// Models in range have had their alpha and facing refreshed above but take no entry.
		// Sprites that no longer fit the capacity are left out.
		if (object.GetType() != DETAIL_PROP_TYPE_MODEL && object.GetAlpha() != 0 && written < capacity)
			entries[written++] = SortEntry{i, distSqr};
	}
	// Farthest first, so that nearer sprites blend over those behind them.
	std::sort(entries, entries + written,
		[](const SortEntry &a, const SortEntry &b) { return a.m_flDistSqr > b.m_flDistSqr; });
	return written;
}

int CDetailObjectSystem::CountSpritesInLeafList(int leafCount, const int *leaves)
{
	// Models are counted too, so the total is an upper bound; it serves to leave early when the
	// leaves hold no objects at all.
	int total = 0;
	for (int i = 0; i < leafCount; ++i)
	{
		int first = 0, count = 0;
		LeafRange(leaves[i], first, count);
		total += count;
	}
	return total;
}

void CDetailObjectSystem::BeginTranslucentDetailPass()
{
	CallJournal_RecordFrame("CDetailObjectSystem::BeginTranslucentDetailPass");
	// Forces RenderTranslucentDetailObjectsInLeaf to sort again, even for the leaf it sorted last.
	// That method compares only the leaf and not the view origin, so this must run before drawing
	// from a new position.
	m_nSortedLeaf = -1;
	m_nSpriteCount = 0;
	m_nFirstUndrawnSprite = 0;
}

IMaterial *CDetailObjectSystem::ChooseMaterial()
{
	if (mat_wireframe.GetInt() != 0 || r_DrawDetailProps.GetInt() == 2)
		return m_WireframeMaterial;
	return m_SpriteMaterial;
}

int CDetailObjectSystem::BatchLimit(IMaterial *material, IMesh *&mesh)
{
	mesh = g_pActiveMaterialSystem ? g_pActiveMaterialSystem->GetDynamicMesh(true, nullptr, nullptr, material) : nullptr;
	if (!mesh)
		return 0;
	int maxVertices = 0, maxIndices = 0;
	g_pActiveMaterialSystem->GetMaxToRender(mesh, maxVertices, maxIndices);
	// A quad takes 4 vertices and, as two triangles, 6 indices: 3000 vertices and 6000 indices
	// allow min(1000, 750) = 750 quads.
	return std::max(0, std::min(maxIndices / 6, maxVertices / 4));
}

void CDetailObjectSystem::RenderTranslucentDetailObjects(const Vector &viewOrigin, const Vector &viewForward,
	int leafCount, const int *leaves)
{
	CallJournal_RecordFrame("CDetailObjectSystem::RenderTranslucentDetailObjects");
	if (leafCount <= 0 || !leaves || CountSpritesInLeafList(leafCount, leaves) == 0 || !g_pActiveMaterialSystem)
		return;
	// Every leaf is sorted first, so that the batches are sized by the quads
	// that are really left to draw.
	m_PassSprites.clear();
	std::vector<int> leafEnds(static_cast<size_t>(leafCount));
	int quadsLeft = 0;
	for (int i = 0; i < leafCount; ++i)
	{
		int first = 0, count = 0;
		LeafRange(leaves[i], first, count);
		const int capacity = std::min(count, MAX_DETAIL_SPRITES_PER_LEAF);
		const size_t start = m_PassSprites.size();
		// Room is made for the most the leaf can give and trimmed to what was written. The pointer
		// for the sort is taken after this resize, which may move the storage. Sorting is within a
		// leaf only; the leaves are drawn in the order of the list.
		m_PassSprites.resize(start + static_cast<size_t>(capacity));
		const int written = SortSpritesBackToFront(leaves[i], viewOrigin, m_PassSprites.data() + start, capacity);
		m_PassSprites.resize(start + static_cast<size_t>(written));
		leafEnds[static_cast<size_t>(i)] = static_cast<int>(m_PassSprites.size());
		for (int e = 0; e < written; ++e)
			quadsLeft += QuadsOfType(m_Objects[static_cast<size_t>(m_PassSprites[start + e].m_nIndex)].GetType());
	}
	if (quadsLeft == 0)
		return;

	// DrawSprite emits world positions, so the model matrix has to be the identity.
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_MODEL);
	g_pActiveMaterialSystem->PushMatrix();
	g_pActiveMaterialSystem->LoadIdentity();
	IMaterial *material = ChooseMaterial();
	IMesh *mesh = nullptr;
	const int limit = BatchLimit(material, mesh);
	if (mesh && limit > 0)
	{
		MeshBuilder builder;
		// With single-quad sprites, 1000 quads and a limit of 750 make one batch of 750 and one of
		// 250.
		int batch = std::min(quadsLeft, limit);
		int used = 0;
		builder.BeginMesh(mesh, MATERIAL_QUADS, batch);
		for (const SortEntry &entry : m_PassSprites)
		{
			CDetailModel &object = m_Objects[static_cast<size_t>(entry.m_nIndex)];
			const int quads = QuadsOfType(object.GetType());
			// The quads of one object are never split over two batches.
			if (used + quads > batch)
			{
				builder.FinishMesh(true);
				quadsLeft -= used;
				batch = std::min(quadsLeft, limit);
				used = 0;
				builder.BeginMesh(mesh, MATERIAL_QUADS, batch);
			}
			if (object.GetType() == DETAIL_PROP_TYPE_SPRITE)
				object.DrawSprite(builder, m_SpriteDict[object.GetSpriteIndex()]);
			used += quads;
		}
		builder.FinishMesh(true);
	}
	// Reached without a mesh as well, so the push above is always matched. The mode is set again
	// because PopMatrix works on the stack of the current mode.
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_MODEL);
	g_pActiveMaterialSystem->PopMatrix();
}

void CDetailObjectSystem::RenderTranslucentDetailObjectsInLeaf(const Vector &viewOrigin, const Vector &viewForward,
	int leaf, const Vector *beyond)
{
	CallJournal_RecordFrame("CDetailObjectSystem::RenderTranslucentDetailObjectsInLeaf");
	// A leaf is sorted on its first call; further calls for it carry on at m_nFirstUndrawnSprite.
	// With squared distances 900, 400 and 100, a beyond point at 250 draws the first two, and a
	// later call with null draws the third.
	if (leaf != m_nSortedLeaf)
	{
		m_nSortedLeaf = leaf;
		m_nSpriteCount = 0;
		m_nFirstUndrawnSprite = 0;
		int first = 0, count = 0;
		LeafRange(leaf, first, count);
		if (count == 0)
			return;
		const int capacity = std::min(count, MAX_DETAIL_SPRITES_PER_LEAF);
		// The array only grows, so entries past m_nSpriteCount may be left over from another leaf.
		if (static_cast<int>(m_SortedSprites.size()) < capacity)
			m_SortedSprites.resize(static_cast<size_t>(capacity));
		m_nSpriteCount = SortSpritesBackToFront(leaf, viewOrigin, m_SortedSprites.data(), capacity);
	}
	if (m_nFirstUndrawnSprite >= m_nSpriteCount || !g_pActiveMaterialSystem)
		return;
	// Without a point the limit is 0 and all remaining sprites are drawn.
	const float minDistSqr = beyond ? DistanceSqr(*beyond, viewOrigin) : 0.0f;
	// The list runs from far to near: if the next sprite is nearer than the limit, so are all
	// after it, and the matrix stack need not be touched.
	if (m_SortedSprites[static_cast<size_t>(m_nFirstUndrawnSprite)].m_flDistSqr < minDistSqr)
		return;

	g_pActiveMaterialSystem->MatrixMode(MATERIAL_MODEL);
	g_pActiveMaterialSystem->PushMatrix();
	g_pActiveMaterialSystem->LoadIdentity();
	IMaterial *material = ChooseMaterial();
	IMesh *mesh = nullptr;
	const int limit = BatchLimit(material, mesh);
	if (mesh && limit > 0)
	{
		MeshBuilder builder;
		// Four quads per sprite left is the most any type takes.
		int batch = std::min((m_nSpriteCount - m_nFirstUndrawnSprite) * 4, limit);
		int used = 0;
		builder.BeginMesh(mesh, MATERIAL_QUADS, batch);
		while (m_nFirstUndrawnSprite < m_nSpriteCount &&
			   !(m_SortedSprites[static_cast<size_t>(m_nFirstUndrawnSprite)].m_flDistSqr < minDistSqr))
		{
			const SortEntry &entry = m_SortedSprites[static_cast<size_t>(m_nFirstUndrawnSprite)];
			CDetailModel &object = m_Objects[static_cast<size_t>(entry.m_nIndex)];
			const int quads = QuadsOfType(object.GetType());
			if (used + quads > batch)
			{
				builder.FinishMesh(true);
				// The current sprite is counted as still undrawn, since the index moves on only
				// after it has been handled.
				batch = std::min((m_nSpriteCount - m_nFirstUndrawnSprite) * 4, limit);
				used = 0;
				builder.BeginMesh(mesh, MATERIAL_QUADS, batch);
			}
			if (object.GetType() == DETAIL_PROP_TYPE_SPRITE)
				object.DrawSprite(builder, m_SpriteDict[object.GetSpriteIndex()]);
			++m_nFirstUndrawnSprite;
			used += quads;
		}
		builder.FinishMesh(true);
	}
	g_pActiveMaterialSystem->MatrixMode(MATERIAL_MODEL);
	g_pActiveMaterialSystem->PopMatrix();
}

CDetailObjectSystem *DetailObjectSystem()
{
	// Built on the first call, which the initialiser of detailobjectsystem below makes at the
	// latest during static initialisation.
	static CDetailObjectSystem s_System;
	return &s_System;
}

IDetailObjectSystem *detailobjectsystem = DetailObjectSystem();

