/*
 * Connects ladders and their dismount points to the network tables and to map data, and keeps a
 * ladder's two mount positions in order. A static object fills the receive tables during start-up,
 * and the class records then point at them. Positions arrive by two routes: the receive table
 * writes them by field offset, while map keys pass through ApplyKeyValue and are ordered when
 * SpawnEntity calls SetEndPoints.
 */
#include "client/world/funcladder.h"

#include <cstddef>
#include <utility>

#include "client/core/classmap.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"
#include "game_shared/util/textparsing.h"
#include "tier1/strtools.h"

namespace
{
// The engine flag set on a spawned ladder.
constexpr int kLadderEngineFlag = 0x80;

ReceiveProp s_FuncLadderProps[6];
ReceivePropTable s_FuncLadderTable;
ReceiveProp s_DismountProps[2];
ReceivePropTable s_DismountTable;

#define LADDER_OFFSET(field) static_cast<int>(offsetof(C_FuncLadder, field))

// Statics in one source file are constructed in the order written, so this object must stay below
// the arrays and tables it fills.
struct LadderTables
{
	LadderTables()
	{
		ReceiveProp *p = s_FuncLadderProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropVector(p[n++], "m_vecPlayerMountPositionTop", LADDER_OFFSET(m_vecPlayerMountPositionTop), 12,
			0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_vecPlayerMountPositionBottom",
			LADDER_OFFSET(m_vecPlayerMountPositionBottom), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_vecLadderDir", LADDER_OFFSET(m_vecLadderDir), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bFakeLadder", LADDER_OFFSET(m_bFakeLadder));
		// Entry 0 is a placeholder, so the table starts at the second entry: n is 6 here and 5
		// entries are handed over. Nothing checks n against the array, so a new field needs a
		// larger array too.
		s_FuncLadderTable.Setup(p + 1, n - 1, "DT_FuncLadder");

		MakeReceivePropInteger(s_DismountProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_DismountProps[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		s_DismountTable.Setup(s_DismountProps + 1, 1, "DT_InfoLadderDismount");
	}
} s_LadderTables;

CClientClassRecord s_FuncLadderClass("CFuncLadder", CreateNetworkedEntityOf<C_FuncLadder>, nullptr,
	&s_FuncLadderTable);
CClientClassRecord s_DismountClass("CInfoLadderDismount", CreateNetworkedEntityOf<C_InfoLadderDismount>, nullptr,
	&s_DismountTable);
CClassMapRegistration<C_FuncLadder> s_FuncLadderFactory("func_useableladder", "CFuncLadder");
CClassMapRegistration<C_InfoLadderDismount> s_DismountFactory("info_ladder_dismount", "CInfoLadderDismount");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_FuncLadder, s_FuncLadderClass, s_FuncLadderTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_InfoLadderDismount, s_DismountClass, s_DismountTable)

BEGIN_DATADESC(C_FuncLadder)
	DEFINE_KEYFIELD(m_vecPlayerMountPositionTop, FIELD_VECTOR, "point0"),
	DEFINE_KEYFIELD(m_vecPlayerMountPositionBottom, FIELD_VECTOR, "point1"),
	DEFINE_FIELD(m_vecLadderDir, FIELD_VECTOR),
	DEFINE_FIELD(m_bFakeLadder, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_bDisabled, FIELD_BOOLEAN, "StartDisabled"),
END_DATADESC()

bool C_FuncLadder::ApplyKeyValue(const char *key, const char *value)
{
	if (!key)
		return false;
	if (!value)
		value = "";
	// The points are stored as given; ordering them is left to SpawnEntity, so the two keys can
	// come in either order.
	if (!V_CompareNoCase(key, "point0"))
		UTIL_ParseVector(m_vecPlayerMountPositionTop, value);
	else if (!V_CompareNoCase(key, "point1"))
		UTIL_ParseVector(m_vecPlayerMountPositionBottom, value);
	else if (!V_CompareNoCase(key, "StartDisabled"))
		m_bDisabled = V_ParseInt(value) != 0;
	else
		return BaseClass::ApplyKeyValue(key, value);
	return true;
}

void C_FuncLadder::SpawnEntity()
{
	BaseClass::SpawnEntity();
	CollisionProp()->SetSolidKind(SOLID_NONE);
	StoreMoveType(0);
	StoreMoveCollide(0);
	SetCollisionGroupValue(0);
	SetModelNameString(nullptr);
	AddEffectFlags(EF_NODRAW);
	SetEngineFlags(GetEngineFlags() | kLadderEngineFlag);
	// Passing the ladder's own fields leaves SetEndPoints nothing to store, so this call only
	// swaps the two when they are upside down.
	SetEndPoints(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom);
}

void C_FuncLadder::SetEndPoints(const Vector &top, const Vector &bottom)
{
	if (top != m_vecPlayerMountPositionTop)
		m_vecPlayerMountPositionTop = top;
	if (bottom != m_vecPlayerMountPositionBottom)
		m_vecPlayerMountPositionBottom = bottom;
	// Only z is compared, but whole vectors trade places: top z 0 and bottom z 128 become top 128
	// and bottom 0.
	if (m_vecPlayerMountPositionBottom.z > m_vecPlayerMountPositionTop.z)
		std::swap(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom);
}
