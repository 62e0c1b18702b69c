// The shared receive proxies: what each stores for a received value, and
// the interpolation flag's recompute only on a change.
#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "game/receivetable.h"
#include "testglobals.h"
#include "vstdlib/random.h"

namespace
{
ReceiveProxyData Received(int32 value)
{
	ReceiveProxyData data{};
	data.m_Value.m_Int = value;
	return data;
}
} // namespace

TEST(ReceiveProxies, EntityHandlesMoveTheSerialOverTheClientsIndex)
{
	const struct
	{
		int32 received;
		uint32 stored;
	} cases[] = {
		{0x1FFFFF, 0xFFFFFFFFu},            // no entity
		{3 * 2048 + 5, 3 * 4096 + 5},       // index 5, serial 3
		{0, 0},
		{2047, 2047},                       // the highest index, serial 0
		{1023 * 2048 + 1, 1023u * 4096 + 1} // the highest serial
	};
	for (const auto &c : cases)
	{
		CBaseHandle handle(7, 7);
		const ReceiveProxyData data = Received(c.received);
		ReceiveProxyEntityHandle(&data, nullptr, &handle);
		EXPECT_EQ(handle.ToInt(), c.stored) << c.received;
	}
}

TEST(ReceiveProxies, MinusOneProxiesSubtractOneInTheirWidth)
{
	const struct
	{
		int32 received;
		int32 stored32;
		int16 stored16;
	} cases[] = {{0, -1, -1}, {1, 0, 0}, {100, 99, 99}, {0x10000, 0xFFFF, -1}, {INT32_MIN, INT32_MAX, -1}};
	for (const auto &c : cases)
	{
		const ReceiveProxyData data = Received(c.received);
		int32 wide = 12345;
		int16 narrow[2] = {123, 77};
		ReceiveProxyMinusOne(&data, nullptr, &wide);
		ReceiveProxyMinusOne16(&data, nullptr, &narrow[0]);
		EXPECT_EQ(wide, c.stored32) << c.received;
		EXPECT_EQ(narrow[0], c.stored16) << c.received;
		EXPECT_EQ(narrow[1], 77) << "the 16-bit proxy wrote past its field";
	}
}

TEST(ReceiveProxies, ColourBytesGoFromTheMostSignificantToTheFirst)
{
	const ReceiveProxyData data = Received(static_cast<int32>(0xA1B2C3D4u));
	uint8 colour[5] = {0, 0, 0, 0, 0x55};
	ReceiveProxyColour32(&data, nullptr, colour);
	EXPECT_EQ(colour[0], 0xA1);
	EXPECT_EQ(colour[1], 0xB2);
	EXPECT_EQ(colour[2], 0xC3);
	EXPECT_EQ(colour[3], 0xD4);
	EXPECT_EQ(colour[4], 0x55);
}

TEST(ReceiveProxies, TheSetterStoresTheWholeWordThroughTheBuilder)
{
	ReceiveProp prop;
	MakeReceivePropIntegerWithSetter(prop, "m_nValue", 8, 4);
	EXPECT_EQ(prop.GetProxyFn(), &ReceiveProxySetter);
	EXPECT_EQ(prop.GetOffset(), 8);
	EXPECT_EQ(prop.GetFlags(), 0);
	const ReceiveProxyData data = Received(-77);
	int32 field[2] = {0, 9};
	ReceiveProxySetter(&data, nullptr, field);
	EXPECT_EQ(field[0], -77);
	EXPECT_EQ(field[1], 9);
}

// The simulated-every-tick flag shortens a single-player entity's origin
// interpolation to one tick: the delay shows whether the proxy recomputed.
TEST(ReceiveProxies, TheInterpolationFlagRecomputesOnlyWhenItsTruthChanges)
{
	CScopedTestGlobals globals(gpGlobals, 0.0f, 0, 1);
	C_BaseEntity entity;
	entity.m_bAnimatedEveryTick = true;
	entity.m_bSimulatedEveryTick = true;
	entity.RefreshInterpolationAmounts();
	const float oneTick = entity.m_iv_vecOrigin.GetDelay();

	// 7 is true, as stored: nothing is stored or recomputed.
	entity.m_bAnimatedEveryTick = false;
	entity.m_bSimulatedEveryTick = false;
	const ReceiveProxyData seven = Received(7);
	uint8 stored = 1;
	ReceiveProxyInterpolationFlag(&seven, &entity, &stored);
	EXPECT_EQ(stored, 1);
	EXPECT_EQ(entity.m_iv_vecOrigin.GetDelay(), oneTick);

	// 0 for a stored 1: stored, and the delays follow the entity's flags.
	const ReceiveProxyData zero = Received(0);
	ReceiveProxyInterpolationFlag(&zero, &entity, &stored);
	EXPECT_EQ(stored, 0);
	EXPECT_GT(entity.m_iv_vecOrigin.GetDelay(), oneTick);

	// 34 for a stored 0: the boolean field takes 1, not the byte.
	const ReceiveProxyData other = Received(34);
	ReceiveProxyInterpolationFlag(&other, &entity, &stored);
	EXPECT_EQ(stored, 1);
}

TEST(ReceiveProxies, FullRangeRandomIntegersStayWithinFifteenBits)
{
	int highest = 0;
	for (int i = 0; i < 20000; i++)
	{
		const int value = RandomIntFull();
		ASSERT_GE(value, 0);
		ASSERT_LE(value, 0x7FFF);
		highest = value > highest ? value : highest;
	}
	EXPECT_GT(highest, 0x7000);
}
