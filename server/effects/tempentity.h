// Temp entities: one-shot network events. Each kind of temp entity is a
// class over CBaseTempEntity with exactly one static instance (its
// singleton), a network class of its own name and a send table "DT_TE"
// and the kind; code fills the singleton's fields and plays it back to a
// recipient filter through the engine, which encodes the fields through the
// send table during the call (the singleton may be refilled at once). Fields
// keep their last values between sends and carry no change tracking.
//
// Every singleton links itself at the head of one static list at
// construction (so the list runs from the last constructed to the first);
// the world precaches every kind once per level through the list, and the
// temp-entity tester ("te_tester", the "te" command) finds a kind in it by
// name.
#pragma once

#include <cstddef>

#include "server/core/entity/pointentity.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "game_shared/util/tempentitykinds.h"
#include "tier1/vector.h"

class CServerClassRecord;
class IRecipientFilter;

class CBaseTempEntity
{
public:
	// Stores the name (static text; none allowed) and links the instance at
	// the head of the list.
	explicit CBaseTempEntity(const char *name);
	CBaseTempEntity(const CBaseTempEntity &) = delete;
	CBaseTempEntity &operator=(const CBaseTempEntity &) = delete;

	virtual const char *GetDeclaredClassName() { return "CBaseTempEntity"; }
	virtual CServerClassRecord *GetNetworkClass();
	virtual const char *GetNetworkClassName() { return "CBaseTempEntity"; }
	virtual int NetworkClassDeclared() { return 0; }
	// Frees nothing; an instance that goes leaves the list, so that no walk
	// reaches it afterwards.
	virtual ~CBaseTempEntity();
	// The tester's hook: prints the name and sends the current fields to
	// every player. Kinds fill test values first.
	virtual void RunTest(const Vector &origin, const QAngle &angles);
	// Plays the instance back to the filter's recipients after the delay.
	virtual void Create(IRecipientFilter &filter, float delay = 0.0f);
	// Loads what the kind needs (nothing in the base).
	virtual void PrecacheAssets() {}

	// The name, or "Unnamed".
	const char *DebugName() const { return m_pszName ? m_pszName : "Unnamed"; }
	CBaseTempEntity *NextInList() const { return m_pNext; }
	static CBaseTempEntity *ListHead() { return s_pTempEntities; }
	// PrecacheAssets on every instance in list order.
	static void PrecacheAll();

private:
	const char *m_pszName;
	CBaseTempEntity *m_pNext;
	static CBaseTempEntity *s_pTempEntities;
};

DECLARE_SEND_TABLE(DT_BaseTempEntity)

// In a kind's class: its declared and network class names and record.
#define DECLARE_TEMP_ENTITY_CLASS(className)                              \
	const char *GetDeclaredClassName() override { return #className; }    \
	CServerClassRecord *GetNetworkClass() override;                       \
	const char *GetNetworkClassName() override { return #className; }

// In its source: the network class record it answers. The records, the
// tables' builders and the singletons are constructed by the one
// registration list (tempentsregistry.cpp), in the temp entities' fixed
// load order.
#define IMPLEMENT_TEMP_ENTITY_CLASS(className)   \
	DECLARE_SERVER_CLASS_RECORD(className)        \
	CServerClassRecord *className::GetNetworkClass() { return &g_##className##_ServerClass; }

// The property shapes most temp-entity tables use. Offsets are byte offsets
// into the kind (TE_FIELD).
#define TE_FIELD(className, field) static_cast<int>(offsetof(className, field))
// A position or direction in the engine's world-coordinate encoding.
SendProp MakeTempEntityCoord(const char *name, int offset);
// One component of a vector field in the world-coordinate encoding
// (negated offset, the index in the name).
SendProp MakeTempEntityCoordComponent(const char *name, int offset);
// A 32-bit integer field sent in bits, unsigned or signed.
SendProp MakeTempEntityUnsigned(const char *name, int offset, int bits);
SendProp MakeTempEntitySigned(const char *name, int offset, int bits);
// A one-byte field sent unsigned in bits.
SendProp MakeTempEntityByte(const char *name, int offset, int bits);

// A kind's value properties from its list in game_shared/util/
// tempentitykinds.h, inside its BEGIN_SEND_TABLE:
//
//   BEGIN_SEND_TABLE(DT_TESparks)
//   	MakeSendPropTable("baseclass", 0, &DT_TEParticleSystem),
//   	TE_PROPS_SPARKS(TE_SEND_PROP, CTESparks)
//   END_SEND_TABLE_BUILDER(DT_TESparks)
#define TE_SEND_PROP(className, shape, ...) TE_SEND_##shape(className, __VA_ARGS__),
#define TE_SEND_COORD(C, f) MakeTempEntityCoord(#f, TE_FIELD(C, f))
#define TE_SEND_COORD_XYZ(C, f)                                      \
	MakeTempEntityCoordComponent(#f "[0]", TE_FIELD(C, f) + 0),      \
	MakeTempEntityCoordComponent(#f "[1]", TE_FIELD(C, f) + 4),      \
	MakeTempEntityCoordComponent(#f "[2]", TE_FIELD(C, f) + 8)
#define TE_SEND_COORD_ARRAY(C, f, count) \
	MakeTempEntityCoord(#f, TE_FIELD(C, f)), MakeSendPropArray(C::count, static_cast<int>(sizeof(Vector)), #f)
#define TE_SEND_VECTOR(C, f, bits, flags, low, high) \
	MakeSendPropVector(#f, TE_FIELD(C, f), 12, bits, flags, low, high)
#define TE_SEND_ANGLES(C, f, bits) MakeSendPropAngleVector(#f, TE_FIELD(C, f), 12, bits, 0)
#define TE_SEND_ANGLE_XY(C, f, bits)                                      \
	MakeSendPropAngle(#f "[0]", -(TE_FIELD(C, f) + 0), 4, bits, 0),       \
	MakeSendPropAngle(#f "[1]", -(TE_FIELD(C, f) + 4), 4, bits, 0)
#define TE_SEND_ANGLE_XYZ(C, f, bits) \
	TE_SEND_ANGLE_XY(C, f, bits), MakeSendPropAngle(#f "[2]", -(TE_FIELD(C, f) + 8), 4, bits, 0)
#define TE_SEND_UINT(C, f, bits) MakeTempEntityUnsigned(#f, TE_FIELD(C, f), bits)
#define TE_SEND_SINT(C, f, bits) MakeTempEntitySigned(#f, TE_FIELD(C, f), bits)
#define TE_SEND_BYTE(C, f, bits) MakeTempEntityByte(#f, TE_FIELD(C, f), bits)
#define TE_SEND_BYTE_XYZ(C, f, bits)                              \
	MakeTempEntityByte(#f "[0]", TE_FIELD(C, f) + 0, bits),       \
	MakeTempEntityByte(#f "[1]", TE_FIELD(C, f) + 1, bits),       \
	MakeTempEntityByte(#f "[2]", TE_FIELD(C, f) + 2, bits)
#define TE_SEND_BOOL(C, f) MakeTempEntityByte(#f, TE_FIELD(C, f), 1)
#define TE_SEND_HANDLE(C, f) MakeSendPropEntityHandle(#f, TE_FIELD(C, f))
#define TE_SEND_FLOAT(C, f, bits, flags, low, high) \
	MakeSendPropFloat(#f, TE_FIELD(C, f), 4, bits, flags, low, high)
#define TE_SEND_RAWFLOAT(C, f, bits) MakeSendPropFloat(#f, TE_FIELD(C, f), 4, bits, SPROP_NOSCALE)

// The most players a game holds, and the bits the player properties of
// temp entities carry: the whole-number base-2 logarithm of that (5), as
// the clients read them.
constexpr int TEMP_ENTITY_MAX_PLAYERS = 32;
int TempEntityPlayerBits();

// The engine's random stream (the tests of the kinds that spray draw from
// it in a fixed order).
int TempEntityRandomInt(int low, int high);
float TempEntityRandomFloat(float low, float high);
// Sends the instance to every connected player at once (what every test does).
void SendToEveryPlayer(CBaseTempEntity &entity);
// A vector a caller may leave out (null): the zero vector then.
inline Vector VectorOrZero(const Vector *vector)
{
	return vector ? *vector : Vector(0.0f, 0.0f, 0.0f);
}

// The angles' right vector (pitch included) and their forward direction
// flattened to the horizontal, as the tests place effects with them.
Vector TempEntityRight(const QAngle &angles);
Vector TempEntityFlatForward(const QAngle &angles);
// The point most kinds' tests place their effect at: the origin raised by
// the height, then moved the distance along the angles' forward direction
// flattened to the horizontal.
Vector TempEntityTestPoint(const Vector &origin, const QAngle &angles, float height, float distance);
// The height above the origin that most kinds' tests place their entity at.
constexpr float kTempEntityTestHeight = 24.0f;
// Where the decal tests place a decal: a line from the test point at height
// 24, distance 50, traced 1024 units further along the flat forward
// direction against solid brushes (nothing when it hits nothing: its end).
Vector TempEntitySurfacePoint(const Vector &origin, const QAngle &angles);

// "te_tester": replays one temp entity once a second until its lifetime ends.
class CTempEntTester : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;

	// Longest name fragment kept, and the longest name compared.
	static constexpr int MAX_FRAGMENT = 64;
	static constexpr int MAX_NAME = 128;

	const char *GetDeclaredClassName() override { return "CTempEntTester"; }
	// Not drawn; finds the first temp entity in the list whose lower-cased
	// name contains the fragment ("Couldn't find temp entity '%s'\n" and
	// removal when none) and thinks at once.
	void SpawnEntity() override;
	// Runs the temp entity's test, again in a second, removed at expiry.
	void RunThink() override;

	// Both texts must be given ("Usage:  te <lifetime> <entname>\n"); the
	// lifetime is clamped to 1 .. 1000 seconds. The tester, or none.
	static CTempEntTester *CreateTester(const Vector &origin, const QAngle &angles, const char *lifetime,
		const char *name);

	CBaseTempEntity *m_pCurrent;
	float m_flLifeTime;             // the game time it expires at
	char m_szClass[MAX_FRAGMENT];   // the lower-cased fragment
};
