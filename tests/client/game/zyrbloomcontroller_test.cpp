// The map's bloom controller: the latest constructed is the current one until
// it is destroyed; it receives m_BloomAmount through "DT_ZyrBloomController".
#include "client/game/zyrbloomcontroller.h"

#include <gtest/gtest.h>

#include <memory>

#include "client/core/classmap.h"
#include "game/clientclass.h"
#include "game/receivetable.h"

TEST(ZyrBloomControllerTest, TheLatestConstructedIsCurrentUntilItIsDestroyed)
{
	// Holds only if no controller of an earlier test is still alive.
	EXPECT_EQ(CurrentBloomController(), nullptr);
	auto first = std::make_unique<C_ZyrBloomController>();
	EXPECT_EQ(CurrentBloomController(), first.get());
	auto second = std::make_unique<C_ZyrBloomController>();
	EXPECT_EQ(CurrentBloomController(), second.get());
	// Destroying one that is no longer current changes nothing.
	first.reset();
	// The destructor may clear the current pointer only when it points to the object being
	// destroyed; clearing it regardless would lose the second controller here.
	EXPECT_EQ(CurrentBloomController(), second.get());
	second.reset();
	EXPECT_EQ(CurrentBloomController(), nullptr);
}

TEST(ZyrBloomControllerTest, ItsClassRecordAndTableCarryTheBloomAmount)
{
	C_ZyrBloomController controller;
	EXPECT_STREQ(controller.GetDeclaredClassName(), "C_ZyrBloomController");
	// The client class has its own name, but the record carries the server's, without the
	// underscore, because that is what the two sides match on.
	EXPECT_STREQ(controller.GetNetworkClassName(), "CZyrBloomController");
	EXPECT_STREQ(controller.GetNetworkClass()->GetName(), "CZyrBloomController");
	ReceivePropTable *table = C_ZyrBloomController::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_ZyrBloomController");
	ASSERT_EQ(table->GetNumProps(), 1);
	EXPECT_STREQ(table->GetProp(0)->GetName(), "m_BloomAmount");
	// The offset is worked out from a live object. A wrong one would send the received amount into
	// some other member.
	EXPECT_EQ(table->GetProp(0)->GetOffset(), static_cast<int>(reinterpret_cast<char *>(&controller.m_BloomAmount) -
												 reinterpret_cast<char *>(&controller)));
	// Ties the name used in maps to this class through its size.
	EXPECT_EQ(GetClientClassMap()->GetSizeByMapName("zyr_bloom_controller"),
		static_cast<int>(sizeof(C_ZyrBloomController)));
}
