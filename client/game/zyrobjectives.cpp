/*
 * Describes five kinds of map objective to the networking and map-entity systems, and lets their
 * instances announce themselves to the rest of the client. At load, one static object fills the
 * receive-property arrays and sets up the tables; the class records defined after it point at
 * those tables, and the factories tie map entity names to the classes. From then on the objects
 * keep shared state up to date: the configuration, retrieval points and escape points register
 * when constructed, a control point only when its network entity is initialised. Their destructors
 * undo this.
 */
#include "client/game/zyrobjectives.h"

#include <cstddef>

#include "client/core/classmap.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/game/zyrgamerules.h"
#include "game/clientclass.h"
#include "game_shared/save/datadesc.h"
#include "tier0/dbg.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// Both lists hold plain pointers and own nothing. An entry stays valid only because each point's
// destructor takes it out.
CUtlVector<C_ZyrGhostRetrievalPoint *> g_GhostRetrievalPoints;
CUtlVector<C_ZyrEscapePoint *> g_EscapePoints;

namespace
{
// Not owned: the constructor sets it and the destructor clears it, so it does not outlive the
// object it points at.
C_ZyrGameConfig *s_pCurrentGameConfig = nullptr;

// offsetof on a class with virtual functions is only conditionally supported, hence the warning
// switched off above.
#define OBJECTIVE_OFFSET(Class, field) static_cast<int>(offsetof(Class, field))

// Each array has one record more than its table has properties, because record 0 is a placeholder.
// For control points that is 1 + 5 shared + 2 of their own = 8.
ReceiveProp s_GameConfigProps[2];
ReceivePropTable s_GameConfigTable;
ReceiveProp s_DataAccessPointProps[7];
ReceivePropTable s_DataAccessPointTable;
ReceiveProp s_ControlPointProps[8];
ReceivePropTable s_ControlPointTable;
ReceiveProp s_RetrievalPointProps[4];
ReceivePropTable s_RetrievalPointTable;
ReceiveProp s_EscapePointProps[3];
ReceivePropTable s_EscapePointTable;

// Name, ID, position, icon and status: the properties both named
// objectives start with. Returns the next free record.
template <class T>
int MakeNamedObjectiveProps(ReceiveProp *p, int n)
{
	// The offsets are taken in T, the final class, though the fields live in the shared base.
	// Called with n = 1, this fills records 1 to 5 and returns 6.
	MakeReceivePropString(p[n++], "m_Name", OBJECTIVE_OFFSET(T, m_Name), ZYR_OBJECTIVE_NAME_LENGTH);
	MakeReceivePropInteger(p[n++], "m_ID", OBJECTIVE_OFFSET(T, m_ID), 4);
	MakeReceivePropVector(p[n++], "m_Position", OBJECTIVE_OFFSET(T, m_Position), 12, 0, ReceiveProxy_VectorToVector);
	MakeReceivePropInteger(p[n++], "m_Icon", OBJECTIVE_OFFSET(T, m_Icon), 4);
	MakeReceivePropInteger(p[n++], "m_Status", OBJECTIVE_OFFSET(T, m_Status), 4);
	return n;
}

// Exists for its constructor, which runs during static initialisation. Within a file that follows
// definition order, so the instance must stay below the arrays it fills and above the class
// records that use the tables.
struct ObjectiveTables
{
	ObjectiveTables()
	{
		// The tables are set up from the second record on, so this placeholder is not among their
		// properties.
		for (ReceiveProp *props : {s_GameConfigProps, s_DataAccessPointProps, s_ControlPointProps,
				 s_RetrievalPointProps, s_EscapePointProps})
			MakeReceivePropInteger(props[0], "should_never_see_this", 0, 4);

		MakeReceivePropInteger(s_GameConfigProps[1], "m_GameType", OBJECTIVE_OFFSET(C_ZyrGameConfig, m_GameType), 4);
		s_GameConfigTable.Setup(s_GameConfigProps + 1, 1, "DT_ZyrGameConfig");

		int n = MakeNamedObjectiveProps<C_ZyrDataAccessPoint>(s_DataAccessPointProps, 1);
		MakeReceivePropInteger(s_DataAccessPointProps[n++], "m_Radius",
			OBJECTIVE_OFFSET(C_ZyrDataAccessPoint, m_Radius), 4);
		// n is 6 after the shared properties and 7 after the radius; less the placeholder, that
		// makes 6 properties.
		s_DataAccessPointTable.Setup(s_DataAccessPointProps + 1, n - 1, "DT_ZyrDataAccessPoint");

		n = MakeNamedObjectiveProps<C_ZyrControlPoint>(s_ControlPointProps, 1);
		MakeReceivePropInteger(s_ControlPointProps[n++], "m_Owner", OBJECTIVE_OFFSET(C_ZyrControlPoint, m_Owner), 4);
		MakeReceivePropInteger(s_ControlPointProps[n++], "m_Radius", OBJECTIVE_OFFSET(C_ZyrControlPoint, m_Radius), 4);
		s_ControlPointTable.Setup(s_ControlPointProps + 1, n - 1, "DT_ZyrControlPoint");

		MakeReceivePropVector(s_RetrievalPointProps[1], "m_Position",
			OBJECTIVE_OFFSET(C_ZyrGhostRetrievalPoint, m_Position), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(s_RetrievalPointProps[2], "m_OwningTeamNumber",
			OBJECTIVE_OFFSET(C_ZyrGhostRetrievalPoint, m_OwningTeamNumber), 4);
		MakeReceivePropInteger(s_RetrievalPointProps[3], "m_Radius",
			OBJECTIVE_OFFSET(C_ZyrGhostRetrievalPoint, m_Radius), 4);
		// The count is written by hand here, so another property needs a larger array and a larger
		// count.
		s_RetrievalPointTable.Setup(s_RetrievalPointProps + 1, 3, "DT_ZyrGhostRetrievalPoint");

		MakeReceivePropVector(s_EscapePointProps[1], "m_Position", OBJECTIVE_OFFSET(C_ZyrEscapePoint, m_Position), 12,
			0, ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(s_EscapePointProps[2], "m_Radius", OBJECTIVE_OFFSET(C_ZyrEscapePoint, m_Radius), 4);
		s_EscapePointTable.Setup(s_EscapePointProps + 1, 2, "DT_ZyrEscapePoint");
	}
} s_ObjectiveTables;

// The names given to these records repeat what each class's GetNetworkClassName answers; change
// them together.
CClientClassRecord s_GameConfigClass("CZyrGameConfig", CreateNetworkedEntityOf<C_ZyrGameConfig>, nullptr,
	&s_GameConfigTable);
CClientClassRecord s_DataAccessPointClass("CZyrDataAccessPoint", CreateNetworkedEntityOf<C_ZyrDataAccessPoint>,
	nullptr, &s_DataAccessPointTable);
CClientClassRecord s_ControlPointClass("CZyrControlPoint", CreateNetworkedEntityOf<C_ZyrControlPoint>, nullptr,
	&s_ControlPointTable);
CClientClassRecord s_RetrievalPointClass("CZyrGhostRetrievalPoint",
	CreateNetworkedEntityOf<C_ZyrGhostRetrievalPoint>, nullptr, &s_RetrievalPointTable);
CClientClassRecord s_EscapePointClass("CZyrEscapePoint", CreateNetworkedEntityOf<C_ZyrEscapePoint>, nullptr,
	&s_EscapePointTable);

CClassMapRegistration<C_ZyrGameConfig> s_GameConfigFactory("zyr_game_config", "CZyrGameConfig");
CClassMapRegistration<C_ZyrDataAccessPoint> s_DataAccessPointFactory("zyr_datapoint", "CZyrDataAccessPoint");
CClassMapRegistration<C_ZyrControlPoint> s_ControlPointFactory("zyr_controlpoint", "CZyrControlPoint");
CClassMapRegistration<C_ZyrGhostRetrievalPoint> s_RetrievalPointFactory("zyr_ghost_retrieval_point",
	"CZyrGhostRetrievalPoint");
CClassMapRegistration<C_ZyrEscapePoint> s_EscapePointFactory("zyr_escape_point", "CZyrEscapePoint");
} // namespace

// These stand outside the unnamed namespace because they define members of globally declared
// classes.
DEFINE_CLASS_RECORD_ACCESSORS(C_ZyrGameConfig, s_GameConfigClass, s_GameConfigTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_ZyrDataAccessPoint, s_DataAccessPointClass, s_DataAccessPointTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_ZyrControlPoint, s_ControlPointClass, s_ControlPointTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_ZyrGhostRetrievalPoint, s_RetrievalPointClass, s_RetrievalPointTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_ZyrEscapePoint, s_EscapePointClass, s_EscapePointTable)

BEGIN_DATADESC(C_ZyrDataAccessPoint)
	DEFINE_FIELD_FULL(m_Name, FIELD_CHARACTER, ZYR_OBJECTIVE_NAME_LENGTH, FDESC_SAVE | FDESC_KEY, "Name", nullptr,
		nullptr, DATADESC_SIZE(m_Name)),
	DEFINE_KEYFIELD(m_ID, FIELD_INTEGER, "ID"),
	DEFINE_KEYFIELD(m_Icon, FIELD_INTEGER, "Icon"),
	DEFINE_KEYFIELD(m_Radius, FIELD_INTEGER, "Radius"),
END_DATADESC()

BEGIN_DATADESC(C_ZyrControlPoint)
	DEFINE_FIELD_FULL(m_Name, FIELD_CHARACTER, ZYR_OBJECTIVE_NAME_LENGTH, FDESC_SAVE | FDESC_KEY, "Name", nullptr,
		nullptr, DATADESC_SIZE(m_Name)),
	DEFINE_KEYFIELD(m_ID, FIELD_INTEGER, "ID"),
	DEFINE_KEYFIELD(m_Icon, FIELD_INTEGER, "Icon"),
	DEFINE_KEYFIELD(m_Radius, FIELD_INTEGER, "Radius"),
END_DATADESC()

C_ZyrGameConfig::C_ZyrGameConfig()
{
	s_pCurrentGameConfig = this;
}

C_ZyrGameConfig::~C_ZyrGameConfig()
{
	// A newer configuration may have taken over. With A built and then B, destroying A leaves B
	// current; destroying B leaves none, even if A still exists.
	if (s_pCurrentGameConfig == this)
		s_pCurrentGameConfig = nullptr;
}

C_ZyrGameConfig *CurrentGameConfig()
{
	return s_pCurrentGameConfig;
}

const char *C_ZyrNamedObjective::ObjectiveName()
{
	// Overwrites byte 255 on every call, so at most 255 characters remain and the method cannot be
	// const.
	m_Name[sizeof(m_Name) - 1] = '\0';
	return m_Name;
}

bool C_ZyrDataAccessPoint::InitNetworkedEntity(int entityIndex, int serialNumber)
{
	// m_Name starts zeroed, so this prints an empty name unless one was filled in before the call.
	DevMsg("Client DAP %s Activated\n", ObjectiveName());
	return BaseClass::InitNetworkedEntity(entityIndex, serialNumber);
}

C_ZyrControlPoint::~C_ZyrControlPoint()
{
	// The rules may already be gone. This also runs for a point that never joined, or whose list
	// was emptied at level end.
	if (C_ZYRGameRules *rules = ZYRGameRules())
		rules->RemoveControlPoint(this);
}

bool C_ZyrControlPoint::InitNetworkedEntity(int entityIndex, int serialNumber)
{
	DevMsg("Client CP %s Activated\n", ObjectiveName());
	// Joins before the base has been given the entity index and serial number. Without a rules
	// object the point is not listed, but its initialisation still goes on.
	if (C_ZYRGameRules *rules = ZYRGameRules())
		rules->AddControlPoint(this);
	return BaseClass::InitNetworkedEntity(entityIndex, serialNumber);
}

C_ZyrGhostRetrievalPoint::C_ZyrGhostRetrievalPoint()
{
	// Listed before any data has arrived: until then a reader of the list finds position 0,0,0,
	// team 0 and radius 0.
	g_GhostRetrievalPoints.AddToTail(this);
}

C_ZyrGhostRetrievalPoint::~C_ZyrGhostRetrievalPoint()
{
	// FindAndRemove closes the gap by moving later entries down, which keeps construction order;
	// FastRemove would not.
	g_GhostRetrievalPoints.FindAndRemove(this);
}

C_ZyrEscapePoint::C_ZyrEscapePoint()
{
	// As with retrieval points, an entry can be seen here with its position and radius still zero.
	g_EscapePoints.AddToTail(this);
}

C_ZyrEscapePoint::~C_ZyrEscapePoint()
{
	g_EscapePoints.FindAndRemove(this);
}
