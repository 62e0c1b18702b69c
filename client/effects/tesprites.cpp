/*
 * Plays short-lived sprite, spark, smoke, blood and bubble effects that come from received network
 * fields, from direct calls to C_TempEntsSystem or from recorded KeyValues. Nearly every path
 * fills one global receiver object for the effect and then calls its PostDataUpdate, which
 * converts the fields and hands them to g_pTempEntityManager or g_pClientEffects. Some receivers
 * then post a record holding the unconverted values, so a replay can go through the same
 * PostDataUpdate without scaling twice. The receivers keep their fields between events, so whoever
 * plays one must set each field first. The receive tables are filled during static initialisation,
 * ahead of the registrations that point to them.
 */
#include "client/effects/tesprites.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/receivetable.h"
#include "client/effects/tetable.h"
#include "client/effects/clienteffects.h"
#include "client/effects/dustimpacts.h"
#include "client/effects/itempents.h"
#include "client/effects/localtempentity.h"
#include "client/effects/tempentreplay.h"
#include "client/effects/tempentssystem.h"
#include "engine/imodelinfo.h"
#include "engine/irecipientfilter.h"
#include "game/clientclass.h"
#include "game_shared/util/worldsprites.h"
#include "tier1/color.h"
#include "tier1/keyvalues.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// The render mode the sprites are drawn with (additive glow).
constexpr int kSpriteRenderMode = 5;

// A float from the network truncated towards zero, held to the integers
// first (NaN gives 0): the conversion of a value past them is undefined.
int TruncateToInt(float value)
{
	// NaN is the one value unequal to itself. Without this test it would fail both range checks
	// below and reach the cast.
	if (!(value == value))
		return 0;
	// 2147483520 is 2^31 - 128, the largest float below 2^31. The next float up is 2^31 itself,
	// which no longer fits an int.
	if (value >= 2147483520.0f)
		return 2147483520;
	// The lower limit mirrors the upper one, so -2147483648 also becomes -2147483520 although an
	// int could hold it.
	if (value <= -2147483520.0f)
		return -2147483520;
	// Only values inside the range arrive here, and the cast drops the fraction: 3.7 gives 3 and
	// -3.7 gives -3.
	return static_cast<int>(value);
}

// Goes from index to model to name, and turns a missing interface or a null name into an empty
// string, so the record writers below always have a string to store.
const char *ModelNameOf(int modelIndex)
{
	if (!modelinfoclient)
		return "";
	const char *name = modelinfoclient->GetModelName(modelinfoclient->GetModel(modelIndex));
	return name ? name : "";
}

// The precached index of a recorded model name; 0 for none.
int ModelIndexOf(const char *name)
{
	// An empty string is what ModelNameOf gives for a model without a name, so such a record comes
	// back as index 0 without a lookup.
	if (!name || !name[0] || !modelinfoclient)
		return 0;
	return modelinfoclient->GetModelIndex(name);
}

// Joins the prefix and an axis letter into a key, so "origin" reads "originx", "originy" and
// "originz" in turn.
Vector ReadRecordPrefixedVector(KeyValues *record, const char *prefix)
{
	// The longest prefix used here, "direction", needs 11 bytes with its axis letter and
	// terminator. A prefix of 31 characters or more would lose the letter to truncation, and all
	// three axes would read the same key.
	char key[32];
	Vector value;
	for (int axis = 0; axis < 3; ++axis)
	{
		snprintf(key, sizeof(key), "%s%c", prefix, "xyz"[axis]);
		value[axis] = record->ReadFloat(key);
	}
	return value;
}

#define TE_OFFSET(type, field) static_cast<int>(offsetof(type, field))

// Each array must have room for every entry that SpriteTables writes to it. The arrays and tables
// have static storage because the tables are handed out by address through GetReceiveTable.
ReceiveProp s_MetalSparksProps[2];
ReceivePropTable s_MetalSparksTable;
ReceiveProp s_ArmorRicochetProps[1];
ReceivePropTable s_ArmorRicochetTable;
ReceiveProp s_EnergySplashProps[3];
ReceivePropTable s_EnergySplashTable;
ReceiveProp s_SmokeProps[4];
ReceivePropTable s_SmokeTable;
ReceiveProp s_BloodSpriteProps[9];
ReceivePropTable s_BloodSpriteTable;
ReceiveProp s_SpriteProps[4];
ReceivePropTable s_SpriteTable;
ReceiveProp s_GlowSpriteProps[5];
ReceivePropTable s_GlowSpriteTable;
ReceiveProp s_SpriteSprayProps[6];
ReceivePropTable s_SpriteSprayTable;
ReceiveProp s_BubblesProps[6];
ReceivePropTable s_BubblesTable;
ReceiveProp s_BubbleTrailProps[6];
ReceivePropTable s_BubbleTrailTable;
ReceiveProp s_FizzProps[4];
ReceivePropTable s_FizzTable;

// The three Add helpers write the entry at n and advance n through the reference, so a run of
// calls fills the array in order and leaves the entry count in n. They do not check n against the
// array's size.
void AddVector(ReceiveProp *p, int &n, const char *name, int offset)
{
	MakeReceivePropVector(p[n++], name, offset, 12, 0, ReceiveProxy_VectorToVector);
}

void AddFloat(ReceiveProp *p, int &n, const char *name, int offset)
{
	MakeReceivePropFloat(p[n++], name, offset, 4, 0, ReceiveProxy_FloatToFloat);
}

void AddInteger(ReceiveProp *p, int &n, const char *name, int offset)
{
	MakeReceivePropInteger(p[n++], name, offset);
}

// Exists for its constructor, which runs once for the object defined with it. Objects in one
// source file are initialised in order of definition, so this one must stay below the arrays and
// tables it fills and above the registrations that use them.
struct SpriteTables
{
	// Reuses p and n for table after table. Both must be set again before each block, or the
	// entries and the count of one table would run into the next.
	SpriteTables()
	{
		ReceiveProp *p = s_MetalSparksProps;
		int n = 0;
		// The field list is a macro that takes the entry maker and the class as arguments. The
		// returned n is the count that Setup needs.
		n = AddTempEntityFields(s_MetalSparksProps, n, {TE_PROPS_METALSPARKS(TE_RECEIVE_PROP, C_TEMetalSparks)});
		s_MetalSparksTable.Setup(p, n, "DT_TEMetalSparks");

		n = 0;
		// The ricochet adds no fields to the metal sparks it derives from, so its table is a
		// single entry that nests the sparks' table at offset 0, where the base part of the object
		// begins.
		MakeReceivePropTable(s_ArmorRicochetProps[n++], "baseclass", 0, 0, &s_MetalSparksTable);
		s_ArmorRicochetTable.Setup(s_ArmorRicochetProps, n, "DT_TEArmorRicochet");

		p = s_EnergySplashProps;
		n = 0;
		n = AddTempEntityFields(s_EnergySplashProps, n, {TE_PROPS_ENERGYSPLASH(TE_RECEIVE_PROP, C_TEEnergySplash)});
		s_EnergySplashTable.Setup(p, n, "DT_TEEnergySplash");

		p = s_SmokeProps;
		n = 0;
		n = AddTempEntityFields(s_SmokeProps, n, {TE_PROPS_SMOKE(TE_RECEIVE_PROP, C_TESmoke)});
		s_SmokeTable.Setup(p, n, "DT_TESmoke");

		p = s_BloodSpriteProps;
		n = 0;
		n = AddTempEntityFields(s_BloodSpriteProps, n, {TE_PROPS_BLOODSPRITE(TE_RECEIVE_PROP, C_TEBloodSprite)});
		s_BloodSpriteTable.Setup(p, n, "DT_TEBloodSprite");

		p = s_SpriteProps;
		n = 0;
		n = AddTempEntityFields(s_SpriteProps, n, {TE_PROPS_SPRITE(TE_RECEIVE_PROP, C_TESprite)});
		s_SpriteTable.Setup(p, n, "DT_TESprite");

		p = s_GlowSpriteProps;
		n = 0;
		n = AddTempEntityFields(s_GlowSpriteProps, n, {TE_PROPS_GLOWSPRITE(TE_RECEIVE_PROP, C_TEGlowSprite)});
		s_GlowSpriteTable.Setup(p, n, "DT_TEGlowSprite");

		p = s_SpriteSprayProps;
		n = 0;
		// This list is written out by hand instead of coming from a field macro. The names are
		// plain strings, so renaming a member leaves them as they are, while TE_OFFSET follows the
		// member. A seventh field would also need a larger s_SpriteSprayProps.
		AddVector(p, n, "m_vecOrigin", TE_OFFSET(C_TESpriteSpray, m_vecOrigin));
		AddVector(p, n, "m_vecDirection", TE_OFFSET(C_TESpriteSpray, m_vecDirection));
		AddInteger(p, n, "m_nModelIndex", TE_OFFSET(C_TESpriteSpray, m_nModelIndex));
		AddFloat(p, n, "m_fNoise", TE_OFFSET(C_TESpriteSpray, m_fNoise));
		AddInteger(p, n, "m_nCount", TE_OFFSET(C_TESpriteSpray, m_nCount));
		AddInteger(p, n, "m_nSpeed", TE_OFFSET(C_TESpriteSpray, m_nSpeed));
		s_SpriteSprayTable.Setup(p, n, "DT_TESpriteSpray");

		p = s_BubblesProps;
		n = 0;
		n = AddTempEntityFields(s_BubblesProps, n, {TE_PROPS_BUBBLES(TE_RECEIVE_PROP, C_TEBubbles)});
		s_BubblesTable.Setup(p, n, "DT_TEBubbles");

		p = s_BubbleTrailProps;
		n = 0;
		n = AddTempEntityFields(s_BubbleTrailProps, n, {TE_PROPS_BUBBLETRAIL(TE_RECEIVE_PROP, C_TEBubbleTrail)});
		s_BubbleTrailTable.Setup(p, n, "DT_TEBubbleTrail");

		p = s_FizzProps;
		n = 0;
		n = AddTempEntityFields(s_FizzProps, n, {TE_PROPS_FIZZ(TE_RECEIVE_PROP, C_TEFizz)});
		s_FizzTable.Setup(p, n, "DT_TEFizz");
	}
} s_SpriteTables;
} // namespace

// One object serves all events of its kind, whether received, called for directly or replayed.
// PostDataUpdate does not clear the fields, so they hold the last event's values until something
// writes them again.
C_TEMetalSparks g_TEMetalSparks;
// Ties the class, its registered name, the object to fill and the table together. The registered
// name has no underscore, "CTEMetalSparks", unlike the "C_TEMetalSparks" that GetNetworkClassName
// returns.
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEMetalSparks, "CTEMetalSparks", g_TEMetalSparks, &s_MetalSparksTable)
C_TEArmorRicochet g_TEArmorRicochet;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEArmorRicochet, "CTEArmorRicochet", g_TEArmorRicochet, &s_ArmorRicochetTable)
C_TEEnergySplash g_TEEnergySplash;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEEnergySplash, "CTEEnergySplash", g_TEEnergySplash, &s_EnergySplashTable)
C_TESmoke g_TESmoke;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TESmoke, "CTESmoke", g_TESmoke, &s_SmokeTable)
C_TEBloodSprite g_TEBloodSprite;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBloodSprite, "CTEBloodSprite", g_TEBloodSprite, &s_BloodSpriteTable)
C_TESprite g_TESprite;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TESprite, "CTESprite", g_TESprite, &s_SpriteTable)
C_TEGlowSprite g_TEGlowSprite;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEGlowSprite, "CTEGlowSprite", g_TEGlowSprite, &s_GlowSpriteTable)
C_TESpriteSpray g_TESpriteSpray;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TESpriteSpray, "CTESpriteSpray", g_TESpriteSpray, &s_SpriteSprayTable)
C_TEBubbles g_TEBubbles;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBubbles, "CTEBubbles", g_TEBubbles, &s_BubblesTable)
C_TEBubbleTrail g_TEBubbleTrail;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBubbleTrail, "CTEBubbleTrail", g_TEBubbleTrail, &s_BubbleTrailTable)
C_TEFizz g_TEFizz;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEFizz, "CTEFizz", g_TEFizz, &s_FizzTable)

ReceivePropTable *C_TEMetalSparks::GetReceiveTable() { return &s_MetalSparksTable; }
// Static, so it hides the inherited version rather than overriding it: the class named in the call
// decides which table comes back.
ReceivePropTable *C_TEArmorRicochet::GetReceiveTable() { return &s_ArmorRicochetTable; }
ReceivePropTable *C_TEEnergySplash::GetReceiveTable() { return &s_EnergySplashTable; }
ReceivePropTable *C_TESmoke::GetReceiveTable() { return &s_SmokeTable; }
ReceivePropTable *C_TEBloodSprite::GetReceiveTable() { return &s_BloodSpriteTable; }
ReceivePropTable *C_TESprite::GetReceiveTable() { return &s_SpriteTable; }
ReceivePropTable *C_TEGlowSprite::GetReceiveTable() { return &s_GlowSpriteTable; }
ReceivePropTable *C_TESpriteSpray::GetReceiveTable() { return &s_SpriteSprayTable; }
ReceivePropTable *C_TEBubbles::GetReceiveTable() { return &s_BubblesTable; }
ReceivePropTable *C_TEBubbleTrail::GetReceiveTable() { return &s_BubbleTrailTable; }
ReceivePropTable *C_TEFizz::GetReceiveTable() { return &s_FizzTable; }

namespace
{
// The records of a position and a direction (metal sparks, ricochets).
void PostPositionRecord(int kind, const char *name, const Vector &origin, const Vector &direction)
{
	// With a null record nothing is built or posted. The effect itself does not depend on it, as
	// the callers play it first.
	if (KeyValues *record = BeginTempEntityRecord(kind, name))
	{
		WriteTempEntityVector(record, "origin", origin);
		WriteTempEntityVector(record, "direction", direction);
		PostTempEntityRecord(record);
	}
}
} // namespace

// The position and direction go on unchanged. The record is posted even when there is no effects
// interface to play the sparks.
void C_TEMetalSparks::PostDataUpdate(int /*updateType*/)
{
	if (g_pClientEffects)
		g_pClientEffects->MetalSparks(m_vecPos, m_vecDir);
	PostPositionRecord(5, "TE_MetalSparks", m_vecPos, m_vecDir);
}

// Replaces the inherited version without calling it, so a ricochet does not also play metal sparks
// or post their record.
void C_TEArmorRicochet::PostDataUpdate(int /*updateType*/)
{
	if (g_pClientEffects)
		g_pClientEffects->ArmorRicochet(m_vecPos, m_vecDir);
	PostPositionRecord(4, "TE_ArmorRicochet", m_vecPos, m_vecDir);
}

// Only plays the effect; unlike the sparks it posts no record.
void C_TEEnergySplash::PostDataUpdate(int /*updateType*/)
{
	if (g_pClientEffects)
		g_pClientEffects->EnergySplash(m_vecPos, m_vecDir, m_bExplosive);
}

void C_TESmoke::PostDataUpdate(int /*updateType*/)
{
	// The effect takes ten times the received scale, so 1.5 is played as 15, and the whole-number
	// frame rate as a float.
	if (g_pClientEffects)
		g_pClientEffects->Smoke(m_vecOrigin, m_nModelIndex, m_fScale * 10.0f, static_cast<float>(m_nFrameRate));
	// The record holds the scale as received, 1.5 and not 15, and leaves out the model.
	if (KeyValues *record = BeginTempEntityRecord(6, "TE_Smoke"))
	{
		WriteTempEntityVector(record, "origin", m_vecOrigin);
		record->WriteFloat("scale", m_fScale);
		record->WriteInt("framerate", m_nFrameRate);
		PostTempEntityRecord(record);
	}
}

// Plays the blood in two parts, a sprite from the manager and FX_Blood, both at the shifted
// position. The shift is 4 units only for a direction of length 1; a length of 0.5 moves it 2
// units.
void C_TEBloodSprite::PostDataUpdate(int /*updateType*/)
{
	// The sprite sits 4 units along the direction; the record keeps the
	// received origin.
	const Vector position = m_vecOrigin + m_vecDirection * 4.0f;
	if (g_pTempEntityManager)
		g_pTempEntityManager->SpawnBloodSprite(position, r, g, b, a, m_nSprayModel, m_nDropModel,
			static_cast<float>(m_nSize));
	// Outside the manager check, so this part is played even when the sprite cannot be.
	FX_Blood(position, m_vecDirection, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
		static_cast<float>(a));
	// Storing the shifted position would move the blood twice on replay: with origin z 0 and
	// direction (0, 0, 1) it is drawn at z 4, and a replay from 4 would draw it at 8.
	if (KeyValues *record = BeginTempEntityRecord(8, "TE_BloodSprite"))
	{
		WriteTempEntityVector(record, "origin", m_vecOrigin);
		WriteTempEntityVector(record, "direction", m_vecDirection);
		record->WriteColor("color", Color(r, g, b, a));
		record->WriteString("spraymodel", ModelNameOf(m_nSprayModel));
		record->WriteString("dropmodel", ModelNameOf(m_nDropModel));
		record->WriteInt("size", m_nSize);
		PostTempEntityRecord(record);
	}
}

// Passes a life of 0 where the glow sprite passes its m_fLife, and animates without TENT_LOOPANIM.
// The brightness is cast to float before the division, since an integer division would turn every
// value from 0 to 254 into 0; 51 gives 0.2.
void C_TESprite::PostDataUpdate(int /*updateType*/)
{
	if (g_pTempEntityManager)
		g_pTempEntityManager->SpawnSpriteTent(m_vecOrigin, Vector(0.0f, 0.0f, 0.0f), m_fScale, m_nModelIndex,
			kSpriteRenderMode, 0, static_cast<float>(m_nBrightness) / 255.0f, 0.0f, TENT_ANIMATE,
			Vector(0.0f, 0.0f, 0.0f));
	if (KeyValues *record = BeginTempEntityRecord(12, "TE_Sprite"))
	{
		WriteTempEntityVector(record, "origin", m_vecOrigin);
		record->WriteString("model", ModelNameOf(m_nModelIndex));
		record->WriteFloat("scale", m_fScale);
		record->WriteInt("brightness", m_nBrightness);
		PostTempEntityRecord(record);
	}
}

void C_TEGlowSprite::PostDataUpdate(int /*updateType*/)
{
	if (g_pTempEntityManager)
	{
		// A glow fades out slowly after its life.
		C_LocalTempEntity *glow = g_pTempEntityManager->SpawnSpriteTent(m_vecOrigin, Vector(0.0f, 0.0f, 0.0f),
			m_fScale, m_nModelIndex, kSpriteRenderMode, 0, static_cast<float>(m_nBrightness) / 255.0f, m_fLife,
			TENT_ANIMATE | TENT_LOOPANIM, Vector(0.0f, 0.0f, 0.0f));
		// The spawn can return null, and the fade rate can only be set on a sprite that exists.
		if (glow)
			glow->m_flFadeRate = 0.2f;
	}
	// Here the scale is stored under "size" and the life under "duration", while the plain sprite
	// uses "scale". ReplayGlowSprite reads these same keys, so the two must change together.
	if (KeyValues *record = BeginTempEntityRecord(10, "TE_GlowSprite"))
	{
		WriteTempEntityVector(record, "origin", m_vecOrigin);
		record->WriteString("model", ModelNameOf(m_nModelIndex));
		record->WriteFloat("duration", m_fLife);
		record->WriteFloat("size", m_fScale);
		record->WriteInt("brightness", m_nBrightness);
		PostTempEntityRecord(record);
	}
}

// Passes on a fifth of the speed and a hundred times the noise, both cut to whole numbers: speed
// 12 becomes 2, speed 4 becomes 0 and noise 0.5 becomes 50.
void C_TESpriteSpray::PostDataUpdate(int /*updateType*/)
{
	if (g_pTempEntityManager)
		g_pTempEntityManager->SpawnSpriteSpray(m_vecOrigin, m_vecDirection, m_nModelIndex, m_nCount,
			TruncateToInt(static_cast<float>(m_nSpeed) * 0.2f), TruncateToInt(m_fNoise * 100.0f));
	// Speed and noise are stored as received, because ReplaySpriteSpray plays through this method
	// and the scaling is applied again there.
	if (KeyValues *record = BeginTempEntityRecord(13, "TE_SpriteSpray"))
	{
		WriteTempEntityVector(record, "origin", m_vecOrigin);
		WriteTempEntityVector(record, "direction", m_vecDirection);
		record->WriteString("model", ModelNameOf(m_nModelIndex));
		record->WriteInt("speed", m_nSpeed);
		record->WriteFloat("noise", m_fNoise);
		record->WriteInt("count", m_nCount);
		PostTempEntityRecord(record);
	}
}

// Needs the manager and posts no record, so without a manager the event has no effect at all.
void C_TEBubbles::PostDataUpdate(int /*updateType*/)
{
	if (g_pTempEntityManager)
		g_pTempEntityManager->SpawnBubbleBox(m_vecMins, m_vecMaxs, m_fHeight, m_nModelIndex, m_nCount, m_fSpeed);
}

// Differs from the bubbles in calling SpawnBubbleLine and in passing a water height, m_flWaterZ,
// where they pass m_fHeight.
void C_TEBubbleTrail::PostDataUpdate(int /*updateType*/)
{
	if (g_pTempEntityManager)
		g_pTempEntityManager->SpawnBubbleLine(m_vecMins, m_vecMaxs, m_flWaterZ, m_nModelIndex, m_nCount, m_fSpeed);
}

void C_TEFizz::PostDataUpdate(int /*updateType*/)
{
	// The event carries an entity index, which is resolved when the effect is played. If the list
	// or the entity is absent, the fizz is dropped.
	C_BaseEntity *entity = cl_entitylist ? cl_entitylist->GetEntityAtIndex(m_nEntity) : nullptr;
	if (entity && g_pTempEntityManager)
		g_pTempEntityManager->SpawnFizz(entity, m_nModelIndex, m_nDensity, m_nCurrent);
}

// ---------------------------------------------------------------------------
// Replays




static void ReplayBloodSprite(KeyValues *record, IRecipientFilter & /*filter*/)
{
	// Writes to the same object that network events use, so the fields of the last blood sprite
	// are overwritten. The filter is not consulted.
	C_TEBloodSprite &sprite = g_TEBloodSprite;
	sprite.m_vecOrigin = ReadRecordPrefixedVector(record, "origin");
	sprite.m_vecDirection = ReadRecordPrefixedVector(record, "direction");
	const Color colour = record->ReadColor("color");
	sprite.r = colour[0];
	sprite.g = colour[1];
	sprite.b = colour[2];
	sprite.a = colour[3];
	// The recorded "spraymodel" and "dropmodel" names are not read back; the two global blood
	// model indices are used instead, as in C_TempEntsSystem::BloodSprite.
	sprite.m_nSprayModel = g_sModelIndexBloodSpray;
	sprite.m_nDropModel = g_sModelIndexBloodDrop;
	sprite.m_nSize = record->ReadInt("size");
	sprite.PostDataUpdate(0);
}

static void ReplayGlowSprite(KeyValues *record, IRecipientFilter & /*filter*/)
{
	C_TEGlowSprite &glow = g_TEGlowSprite;
	glow.m_vecOrigin = ReadRecordPrefixedVector(record, "origin");
	// The record holds a model name, which is looked up afresh here, so the replay does not depend
	// on the index the model had when it was recorded.
	glow.m_nModelIndex = ModelIndexOf(record->ReadString("model"));
	glow.m_fLife = record->ReadFloat("duration");
	glow.m_fScale = record->ReadFloat("size");
	// Read as a float and cut to an integer, so 127.9 gives 127 and a NaN gives 0. ReplaySprite
	// reads its brightness directly as an integer.
	glow.m_nBrightness = TruncateToInt(record->ReadFloat("brightness"));
	glow.PostDataUpdate(0);
}

static void ReplaySprite(KeyValues *record, IRecipientFilter & /*filter*/)
{
	C_TESprite &sprite = g_TESprite;
	sprite.m_vecOrigin = ReadRecordPrefixedVector(record, "origin");
	sprite.m_nModelIndex = ModelIndexOf(record->ReadString("model"));
	sprite.m_fScale = record->ReadFloat("scale");
	sprite.m_nBrightness = record->ReadInt("brightness");
	sprite.PostDataUpdate(0);
}

// Restores the unscaled speed and noise; PostDataUpdate does the scaling.
static void ReplaySpriteSpray(KeyValues *record, IRecipientFilter & /*filter*/)
{
	C_TESpriteSpray &spray = g_TESpriteSpray;
	spray.m_vecOrigin = ReadRecordPrefixedVector(record, "origin");
	spray.m_vecDirection = ReadRecordPrefixedVector(record, "direction");
	spray.m_nModelIndex = ModelIndexOf(record->ReadString("model"));
	spray.m_nSpeed = record->ReadInt("speed");
	spray.m_fNoise = record->ReadFloat("noise");
	spray.m_nCount = record->ReadInt("count");
	spray.PostDataUpdate(0);
}

// ---------------------------------------------------------------------------
// The temp-entity system's operations: each stores its arguments in the
// receiver object and plays it, unless the guard stops it.

void C_TempEntsSystem::ArmorRicochet(IRecipientFilter &filter, float /*delay*/, const Vector *position,
	const Vector *direction)
{
	// The guard and the null checks come before any write, so a refused call leaves the shared
	// object as it was. The delay is ignored here and in the operations below: the effect plays
	// during the call.
	if (SuppressTempEntity(filter) || !position || !direction)
		return;
	g_TEArmorRicochet.m_vecPos = *position;
	g_TEArmorRicochet.m_vecDir = *direction;
	g_TEArmorRicochet.PostDataUpdate(0);
}

void C_TempEntsSystem::MetalSparks(IRecipientFilter &filter, float /*delay*/, const Vector *position,
	const Vector *direction)
{
	if (SuppressTempEntity(filter) || !position || !direction)
		return;
	g_TEMetalSparks.m_vecPos = *position;
	g_TEMetalSparks.m_vecDir = *direction;
	g_TEMetalSparks.PostDataUpdate(0);
}

void C_TempEntsSystem::EnergySplash(IRecipientFilter &filter, float /*delay*/, const Vector *position,
	const Vector *direction, bool explosive)
{
	if (SuppressTempEntity(filter) || !position || !direction)
		return;
	g_TEEnergySplash.m_vecPos = *position;
	g_TEEnergySplash.m_vecDir = *direction;
	// Must be set on each call, or the flag of the previous splash would carry over.
	g_TEEnergySplash.m_bExplosive = explosive;
	g_TEEnergySplash.PostDataUpdate(0);
}

void C_TempEntsSystem::Smoke(IRecipientFilter &filter, float /*delay*/, const Vector *position, int modelIndex,
	float scale, int frameRate)
{
	if (SuppressTempEntity(filter) || !position)
		return;
	g_TESmoke.m_vecOrigin = *position;
	g_TESmoke.m_nModelIndex = modelIndex;
	// Takes the scale before the tenfold increase, which PostDataUpdate applies.
	g_TESmoke.m_fScale = scale;
	g_TESmoke.m_nFrameRate = frameRate;
	g_TESmoke.PostDataUpdate(0);
}

// The caller chooses colour and size but not the models, which come from the two global blood
// indices.
void C_TempEntsSystem::BloodSprite(IRecipientFilter &filter, float /*delay*/, const Vector *origin,
	const Vector *direction, int r, int g, int b, int a, int size)
{
	if (SuppressTempEntity(filter) || !origin || !direction)
		return;
	C_TEBloodSprite &sprite = g_TEBloodSprite;
	sprite.m_vecOrigin = *origin;
	sprite.m_vecDirection = *direction;
	sprite.r = r;
	sprite.g = g;
	sprite.b = b;
	sprite.a = a;
	sprite.m_nSprayModel = g_sModelIndexBloodSpray;
	sprite.m_nDropModel = g_sModelIndexBloodDrop;
	sprite.m_nSize = size;
	sprite.PostDataUpdate(0);
}

void C_TempEntsSystem::Sprite(IRecipientFilter &filter, float /*delay*/, const Vector *position, int modelIndex,
	float size, int brightness)
{
	if (SuppressTempEntity(filter) || !position)
		return;
	g_TESprite.m_vecOrigin = *position;
	g_TESprite.m_nModelIndex = modelIndex;
	// The size argument is stored as the scale, and goes on to the manager without conversion.
	g_TESprite.m_fScale = size;
	g_TESprite.m_nBrightness = brightness;
	g_TESprite.PostDataUpdate(0);
}

void C_TempEntsSystem::GlowSprite(IRecipientFilter &filter, float /*delay*/, const Vector *position, int modelIndex,
	float life, float size, int brightness)
{
	if (SuppressTempEntity(filter) || !position)
		return;
	g_TEGlowSprite.m_vecOrigin = *position;
	g_TEGlowSprite.m_nModelIndex = modelIndex;
	// Life and size are neighbouring floats in the argument list, so swapping them in a call would
	// compile without complaint.
	g_TEGlowSprite.m_fLife = life;
	g_TEGlowSprite.m_fScale = size;
	g_TEGlowSprite.m_nBrightness = brightness;
	g_TEGlowSprite.PostDataUpdate(0);
}

// Speed and noise are given in received units, so a caller who wants the manager to get a speed of
// 10 passes 50.
void C_TempEntsSystem::SpriteSpray(IRecipientFilter &filter, float /*delay*/, const Vector *position,
	const Vector *direction, int modelIndex, int speed, float noise, int count)
{
	if (SuppressTempEntity(filter) || !position || !direction)
		return;
	C_TESpriteSpray &spray = g_TESpriteSpray;
	spray.m_vecOrigin = *position;
	spray.m_vecDirection = *direction;
	spray.m_nModelIndex = modelIndex;
	spray.m_nSpeed = speed;
	spray.m_fNoise = noise;
	spray.m_nCount = count;
	spray.PostDataUpdate(0);
}

// The corners are pointers and both are required; the remaining values are stored unchecked.
void C_TempEntsSystem::Bubbles(IRecipientFilter &filter, float /*delay*/, const Vector *mins, const Vector *maxs,
	float height, int modelIndex, int count, float speed)
{
	if (SuppressTempEntity(filter) || !mins || !maxs)
		return;
	C_TEBubbles &bubbles = g_TEBubbles;
	bubbles.m_vecMins = *mins;
	bubbles.m_vecMaxs = *maxs;
	bubbles.m_fHeight = height;
	bubbles.m_nModelIndex = modelIndex;
	bubbles.m_nCount = count;
	bubbles.m_fSpeed = speed;
	bubbles.PostDataUpdate(0);
}

void C_TempEntsSystem::BubbleTrail(IRecipientFilter &filter, float /*delay*/, const Vector *mins,
	const Vector *maxs, float waterHeight, int modelIndex, int count, float speed)
{
	if (SuppressTempEntity(filter) || !mins || !maxs)
		return;
	C_TEBubbleTrail &trail = g_TEBubbleTrail;
	trail.m_vecMins = *mins;
	trail.m_vecMaxs = *maxs;
	trail.m_flWaterZ = waterHeight;
	trail.m_nModelIndex = modelIndex;
	trail.m_nCount = count;
	trail.m_fSpeed = speed;
	trail.PostDataUpdate(0);
}

// The exception among these operations: the caller already has the entity, so it goes straight to
// the manager. g_TEFizz is not touched and no index lookup takes place.
void C_TempEntsSystem::Fizz(IRecipientFilter &filter, float /*delay*/, const CBaseEntity *entity, int modelIndex,
	int density, int current)
{
	if (SuppressTempEntity(filter) || !entity || !g_pTempEntityManager)
		return;
	g_pTempEntityManager->SpawnFizz(entity, modelIndex, density, current);
}

namespace
{
// The replays of the tool records "TE_BloodSprite" (with the world's blood
// sprites), "TE_GlowSprite", "TE_Sprite" and "TE_SpriteSpray"; each plays
// unguarded.
CTempEntityReplayRegistration s_BloodSpriteRegistration(8, ReplayBloodSprite);
// The number must equal the one that the matching PostDataUpdate passes to BeginTempEntityRecord:
// 10 here, 12 and 13 below.
CTempEntityReplayRegistration s_GlowSpriteRegistration(10, ReplayGlowSprite);
CTempEntityReplayRegistration s_SpriteRegistration(12, ReplaySprite);
CTempEntityReplayRegistration s_SpriteSprayRegistration(13, ReplaySpriteSpray);
} // namespace
