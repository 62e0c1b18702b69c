// The handle test entity: its table, and the line it prints on a change.
#include <gtest/gtest.h>

#include <string>

#include "client/core/handletest.h"
#include "game/clientclass.h"
#include "game/receivetable.h"
#include "spewcapture.h"

namespace
{
// An entity in slot 5 holds a handle to one in slot 9, and its data-changed call, made by hand,
// prints the flag and the index found through that handle. Releasing the target between two calls
// turns 9 into -1.
TEST(HandleTest, PrintsTheFlagAndTheIndexOfTheEntityItsHandleNames)
{
	ReceivePropTable *table = C_HandleTest::GetReceiveTable();
	ASSERT_EQ(table->GetNumProps(), 3);
	EXPECT_STREQ(table->GetName(), "DT_HandleTest");
	EXPECT_STREQ(table->GetProp(0)->GetName(), "baseclass");
	EXPECT_STREQ(table->GetProp(1)->GetName(), "m_Handle");
	EXPECT_STREQ(table->GetProp(2)->GetName(), "m_bSendHandle");

	auto *test = static_cast<C_HandleTest *>(C_HandleTest::CreateNetworked(5, 1));
	EXPECT_STREQ(test->GetNetworkClass()->GetName(), "CHandleTest");
	EXPECT_FALSE(test->m_Handle.IsValid());
	C_BaseEntity *target = new C_BaseEntity;
	target->InitNetworkedEntity(9, 1);
	test->m_Handle = target->GetEntityHandle();
	test->m_bSendHandle = 1;
	{
		// Each capture has its own scope, so its text holds one call's line.
		CSpewCapture spew;
		test->OnDataChanged(0);
		EXPECT_EQ(spew.Text(), "m_bSendHandle: 1, m_Handle.Get: 9\n");
	}
	target->ReleaseObject();
	{
		CSpewCapture spew;
		// The handle was not reset; its lookup now finds no entity.
		test->OnDataChanged(1);
		EXPECT_EQ(spew.Text(), "m_bSendHandle: 1, m_Handle.Get: -1\n") << "a removed entity is none";
	}
	test->ReleaseObject();
}
} // namespace
