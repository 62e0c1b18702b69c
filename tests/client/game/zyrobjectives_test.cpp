// The map's objectives on the client: the lists the HUD walks, the current
// game configuration, the control points in the rules' list and the names.
#include "client/game/zyrobjectives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/game/zyrgamerules.h"
#include "game_shared/save/datadesc.h"
#include "game/receivetable.h"
#include "spewcapture.h"

namespace
{
// Checks how objective entities enter and leave shared state over their lifetime. Retrieval
// points, escape points and the game configuration register on construction, while control points
// join the rules only once they are set up as networked entities; releasing an entity takes it out
// again. The lists and the current configuration are global, so each test releases what it
// creates, or the next would start with leftovers. The last tests compare the receive tables and
// the save descriptions by position.
template <class T>
std::vector<T *> Listed(const CUtlVector<T *> &list)
{
	std::vector<T *> out;
	for (int i = 0; i < list.Count(); i++)
		out.push_back(list[i]);
	return out;
}

// As the network class record creates it: constructed, then set up.
template <class T>
T *Networked(int index)
{
	// The two steps are separate because some objectives act only in the second, where the name is
	// printed and a control point joins the rules. The caller owns the result and ends it with
	// ReleaseObject.
	T *entity = new T;
	entity->InitNetworkedEntity(index, 1);
	return entity;
}

TEST(ClientObjectives, RetrievalAndEscapePointsListExactlyTheLivingInOrder)
{
	auto *a = new C_ZyrGhostRetrievalPoint;
	auto *b = new C_ZyrGhostRetrievalPoint;
	EXPECT_EQ(Listed(g_GhostRetrievalPoints), (std::vector<C_ZyrGhostRetrievalPoint *>{a, b}));
	a->ReleaseObject();
	EXPECT_EQ(Listed(g_GhostRetrievalPoints), (std::vector<C_ZyrGhostRetrievalPoint *>{b}));
	auto *c = new C_ZyrGhostRetrievalPoint;
	EXPECT_EQ(Listed(g_GhostRetrievalPoints), (std::vector<C_ZyrGhostRetrievalPoint *>{b, c}));
	b->ReleaseObject();
	c->ReleaseObject();
	EXPECT_EQ(g_GhostRetrievalPoints.Count(), 0);

	auto *first = new C_ZyrEscapePoint;
	auto *second = new C_ZyrEscapePoint;
	auto *third = new C_ZyrEscapePoint;
	// Removal from the middle: both neighbours must stay listed, the first still ahead of the
	// third.
	second->ReleaseObject();
	EXPECT_EQ(Listed(g_EscapePoints), (std::vector<C_ZyrEscapePoint *>{first, third}));
	first->ReleaseObject();
	third->ReleaseObject();
	EXPECT_EQ(g_EscapePoints.Count(), 0);
}

TEST(ClientObjectives, TheLatestGameConfigurationIsCurrentUntilItGoes)
{
	auto *older = new C_ZyrGameConfig;
	auto *newer = new C_ZyrGameConfig;
	EXPECT_EQ(CurrentGameConfig(), newer);
	// The older one goes while the newer is current, so its destruction must not clear a pointer
	// that no longer refers to it.
	older->ReleaseObject();
	EXPECT_EQ(CurrentGameConfig(), newer);
	newer->ReleaseObject();
	EXPECT_EQ(CurrentGameConfig(), nullptr);
}

TEST(ClientObjectives, ControlPointsJoinTheRulesWhenTheyArriveAndLeaveWhenDestroyed)
{
	// The rules must exist before the points are set up, since that is when a point looks for a
	// list to join.
	C_ZYRGameRules rules;
	CSpewCapture spew;
	auto *first = Networked<C_ZyrControlPoint>(3);
	auto *second = Networked<C_ZyrControlPoint>(4);
	ASSERT_EQ(rules.ControlPointCount(), 2);
	EXPECT_EQ(rules.ControlPointAt(0), first);
	// Both names are still empty, which leaves two blanks between "CP" and "Activated".
	EXPECT_EQ(spew.DevText(), "Client CP  Activated\nClient CP  Activated\n");
	EXPECT_EQ(first->m_Status, 0);
	EXPECT_EQ(first->m_Owner, 0);
	first->ReleaseObject();
	ASSERT_EQ(rules.ControlPointCount(), 1);
	// The list closes up: the second point moves from index 1 to index 0.
	EXPECT_EQ(rules.ControlPointAt(0), second);
	second->ReleaseObject();
	EXPECT_EQ(rules.ControlPointCount(), 0);

	// Without the game's rules a point joins no list.
	C_MultiplayRules multiplay;
	auto *lone = Networked<C_ZyrControlPoint>(5);
	lone->ReleaseObject();
}

TEST(ClientObjectives, ADataAccessPointPrintsTheNameItHoldsAndNamesAreTerminated)
{
	CSpewCapture spew;
	auto *point = new C_ZyrDataAccessPoint;
	// Fills the array to its last byte, leaving no terminator. Set-up has to end the name itself
	// before printing it, so of 256 bytes 255 letters appear.
	memset(point->m_Name, 'A', sizeof(point->m_Name));
	point->InitNetworkedEntity(6, 1);
	EXPECT_EQ(spew.DevText(), "Client DAP " + std::string(ZYR_OBJECTIVE_NAME_LENGTH - 1, 'A') + " Activated\n");
	strcpy(point->m_Name, "alpha");
	EXPECT_STREQ(point->ObjectiveName(), "alpha");
	point->ReleaseObject();
}

TEST(ClientObjectives, TablesCarryTheServersPropertiesInOrder)
{
	struct Case
	{
		ReceivePropTable *table;
		const char *name;
		std::vector<const char *> props;
	};
	const Case cases[] = {
		{C_ZyrGameConfig::GetReceiveTable(), "DT_ZyrGameConfig", {"m_GameType"}},
		{C_ZyrDataAccessPoint::GetReceiveTable(), "DT_ZyrDataAccessPoint",
			{"m_Name", "m_ID", "m_Position", "m_Icon", "m_Status", "m_Radius"}},
		{C_ZyrControlPoint::GetReceiveTable(), "DT_ZyrControlPoint",
			{"m_Name", "m_ID", "m_Position", "m_Icon", "m_Status", "m_Owner", "m_Radius"}},
		{C_ZyrGhostRetrievalPoint::GetReceiveTable(), "DT_ZyrGhostRetrievalPoint",
			{"m_Position", "m_OwningTeamNumber", "m_Radius"}},
		{C_ZyrEscapePoint::GetReceiveTable(), "DT_ZyrEscapePoint", {"m_Position", "m_Radius"}},
	};
	for (const Case &c : cases)
	{
		EXPECT_STREQ(c.table->GetName(), c.name);
		// Stops this case on a wrong count, so the loop never asks for a property past the end.
		// Names are compared by index, so two swapped properties fail even though both are
		// present.
		ASSERT_EQ(c.table->GetNumProps(), static_cast<int>(c.props.size())) << c.name;
		for (size_t i = 0; i < c.props.size(); i++)
			EXPECT_STREQ(c.table->GetProp(static_cast<int>(i))->GetName(), c.props[i]) << c.name;
	}
}

// A data access point and a control point save four map keys, the whole
// 256-byte name first, over the base entity's description.
TEST(ClientObjectives, NamedObjectivesDescribeTheirFourKeys)
{
	C_ZyrDataAccessPoint point;
	C_ZyrControlPoint control;
	C_BaseEntity entity;
	for (DataDescMap *map : {point.GetDataDescription(), control.GetDataDescription()})
	{
		ASSERT_EQ(map->fieldCount, 4);
		// The same map object as a plain entity's, so the base fields are saved through the chain
		// and the four here are only the additions.
		EXPECT_EQ(map->baseMap, entity.GetDataDescription());
		const char *keys[] = {"Name", "ID", "Icon", "Radius"};
		for (int i = 0; i < 4; i++)
			EXPECT_STREQ(map->fields[i].externalName, keys[i]);
		// The name is one field of characters with the array's full length, not a pointer to a
		// string.
		EXPECT_EQ(map->fields[0].fieldType, FIELD_CHARACTER);
		EXPECT_EQ(map->fields[0].elementCount, ZYR_OBJECTIVE_NAME_LENGTH);
	}
}
} // namespace
