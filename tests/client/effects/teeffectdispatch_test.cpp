// The received named effect: its table pairs with the server's
// "DT_TEEffectDispatch", the name comes from the "EffectDispatch" string
// table without regard to case, and each played effect posts its tool
// record unless marked unrecorded.
#include "client/effects/teeffectdispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "game/receivetable.h"
#include "client/core/hlclient.h"
#include "client/effects/clienteffects.h"
#include "host/net/propertycodec.h"
#include "host/net/sendtables.h"
#include "recordingclienttools.h"
#include "spewcapture.h"
#include "stringlisttable.h"

namespace
{
// Stands in for the "EffectDispatch" string table while it lives. A name's position in the given
// list is the index that a receiver's m_iEffectName refers to.
struct CEffectNamesScope
{
	// The old pointer is saved in the initializer list, before the body overwrites the global.
	explicit CEffectNamesScope(std::vector<std::string> names)
		: m_Names(std::move(names)), m_pSaved(g_pStringTableEffectDispatch)
	{
		g_pStringTableEffectDispatch = &m_Names;
	}
	// The destructor body runs before the members are destroyed, so the global lets go of m_Names
	// while it still exists.
	~CEffectNamesScope() { g_pStringTableEffectDispatch = m_pSaved; }
	CStringListTable m_Names;
	INetworkStringTable *m_pSaved;
};

// The effect callback is a plain function, so it reports through these two file-level variables.
// The count outlasts a test and must be set to 0 before it is used.
int s_nPlays = 0;
CEffectParams s_Last;
void PlayReceivedTestEffect(const CEffectParams &params)
{
	++s_nPlays;
	s_Last = params;
}
// Registered in mixed case, while the string table below spells it in lower case; playing it
// therefore also exercises the lookup that ignores case.
ClientEffectRegistration s_ReceivedTestEffect("ZyrTest_Received", PlayReceivedTestEffect);

// Returns a reference into the given vector, which must outlive it. An unknown name fails the test
// but still yields the first property, so the vector must not be empty.
const FlatReceiveProp &Find(const std::vector<FlatReceiveProp> &props, const char *name)
{
	for (const FlatReceiveProp &prop : props)
	{
		if (!strcmp(prop.m_pProp->GetName(), name))
			return prop;
	}
	ADD_FAILURE() << name;
	return props[0];
}
} // namespace

// The server's "DT_EffectData" order, property by property, under
// "m_EffectData"; the received surface property is stored minus one and
// the entity index as that slot's handle.
TEST(TEEffectDispatch, TheTablePairsWithTheServersAndStoresTheEntityAsAHandle)
{
	std::vector<FlatReceiveProp> props;
	SendTables::FlattenReceiveTable(C_TEEffectDispatch::GetReceiveTable(), props);
	std::vector<std::string> names;
	for (const FlatReceiveProp &prop : props)
	{
		names.push_back(prop.m_pProp->GetName());
		EXPECT_EQ(prop.m_TableName, "DT_EffectData") << names.back();
	}
	EXPECT_EQ(names, (std::vector<std::string>{"m_vOrigin[0]", "m_vOrigin[1]", "m_vOrigin[2]", "m_vStart[0]",
						 "m_vStart[1]", "m_vStart[2]", "m_vAngles", "m_vNormal", "m_fFlags", "m_flMagnitude",
						 "m_flScale", "m_nAttachmentIndex", "m_nSurfaceProp", "m_iEffectName", "m_nMaterial",
						 "m_nDamageType", "m_nHitBox", "entindex", "m_nColor", "m_flRadius"}));

	C_TEEffectDispatch &receiver = g_TEEffectDispatch;
	NetPropValue value;
	value.m_Int = 0;
	SendTables::ApplyValue(Find(props, "m_nSurfaceProp"), value, &receiver, 0);
	EXPECT_EQ(receiver.m_EffectData.m_nSurfaceProp, -1);
	// 300 - 256 = 44: only the low byte is kept.
	value.m_Int = 300;
	SendTables::ApplyValue(Find(props, "m_nColor"), value, &receiver, 0);
	EXPECT_EQ(receiver.m_EffectData.m_nColor, 44) << "one byte";
	// An index of -1 means no entity and is stored as handle -1.
	value.m_Int = -1;
	SendTables::ApplyValue(Find(props, "entindex"), value, &receiver, 0);
	EXPECT_EQ(receiver.m_EffectData.m_hEntity, -1);
	C_BaseEntity *entity = new C_BaseEntity;
	// Slot 9 with serial number 5. The entity has to exist when index 9 is applied, since the
	// stored handle carries the serial as well as the slot.
	entity->InitNetworkedEntity(9, 5);
	value.m_Int = 9;
	SendTables::ApplyValue(Find(props, "entindex"), value, &receiver, 0);
	EXPECT_EQ(receiver.m_EffectData.m_hEntity, static_cast<int32>(CBaseHandle(9, 5).ToInt()));
	entity->ReleaseObject();
	value.m_Float[0] = 2.5f;
	SendTables::ApplyValue(Find(props, "m_vOrigin[1]"), value, &receiver, 0);
	EXPECT_EQ(receiver.m_EffectData.m_vOrigin.y, 2.5f);
	// The receiver is a global used by both tests, so its data is put back to the defaults.
	receiver.m_EffectData = CEffectParams();
}

// "tRaCeR" reaches "Tracer", "NoSuch" is reported, an index without a name
// plays nothing; each played effect is recorded with its keys unless flag
// 0x80000000 is set.
TEST(TEEffectDispatch, ReceivedNamesAreLookedUpAndPlayedEffectsRecorded)
{
	// Index 0 is a known effect in odd case, 1 an unknown one, 2 the test's own; 3 is the first
	// index without a name.
	CEffectNamesScope table({"tRaCeR", "NoSuch", "zyrtest_received"});
	CRecordingClientTools tools;
	C_TEEffectDispatch &receiver = g_TEEffectDispatch;
	receiver.m_EffectData = CEffectParams();
	{
		CSpewCapture spew;
		receiver.m_EffectData.m_iEffectName = 0;
		receiver.PostDataUpdate(0);
		receiver.m_EffectData.m_iEffectName = 1;
		receiver.PostDataUpdate(0);
		// Compares the whole developer text, so a second message, such as one about the tracer,
		// would fail it.
		EXPECT_EQ(spew.DevText(), "DispatchEffect: effect 'NoSuch' not found on client\n")
			<< "the tracer was found";
	}
	// Two records for two calls: "NoSuch" is recorded although no effect of that name was found.
	ASSERT_EQ(tools.Messages().size(), 2u);
	// rfind from position 0 can match only at the start, so this tests a prefix. The name is
	// recorded in the table's spelling, "tRaCeR".
	EXPECT_EQ(tools.Messages()[0].rfind("0 TempEntity te=2 name=TE_DispatchEffect tRaCeR ", 0), 0u)
		<< tools.Messages()[0];

	tools.Clear();
	s_nPlays = 0;
	// One past the last name, a negative index and one far beyond the table.
	for (int index : {3, -1, 1000})
	{
		receiver.m_EffectData.m_iEffectName = index;
		receiver.PostDataUpdate(0);
	}
	EXPECT_EQ(s_nPlays, 0);
	EXPECT_TRUE(tools.Messages().empty());

	receiver.m_EffectData.m_iEffectName = 2;
	receiver.m_EffectData.m_vOrigin = Vector(1, 2, 3);
	receiver.m_EffectData.m_flScale = 4.0f;
	receiver.m_EffectData.m_nHitBox = 6;
	receiver.PostDataUpdate(0);
	EXPECT_EQ(s_nPlays, 1);
	EXPECT_EQ(s_Last.m_vOrigin, Vector(1, 2, 3));
	ASSERT_EQ(tools.Messages().size(), 1u);
	const std::string &line = tools.Messages()[0];
	// The leading space keeps a key from matching the tail of a longer one, and the space after "
	// flags=0 " ends the value. The entity index is checked only for being there.
	for (const char *key : {" originx=1", " originy=2", " originz=3", " scale=4", " hitbox=6",
			 " effectname=zyrtest_received", " entindex=", " flags=0 "})
		EXPECT_NE(line.find(key), std::string::npos) << key << " in " << line;

	tools.Clear();
	// The other fields still hold the values of the previous play, so the flag is the only
	// difference: the count rises to 2 and no record is posted.
	receiver.m_EffectData.m_fFlags = static_cast<int32>(0x80000000u);
	receiver.PostDataUpdate(0);
	EXPECT_EQ(s_nPlays, 2);
	EXPECT_TRUE(tools.Messages().empty());
	receiver.m_EffectData = CEffectParams();
	ClearRecordedClientEffects();
}
