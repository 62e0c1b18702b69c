// Layered animation on the client: layer histories, their interpolation
// rules and repair, order slots in blending, and layer event firing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/animation/baseanimatingoverlay.h"
#include "engine/studio.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/studiomodelheader.h"
#include "host/studiomodel/mdlsource.h"
#include "host/studiomodel/studiomodel.h"
#include "server/testmodels.h"

namespace
{
// One bone; sequence 0 "loop" (looping, client events 5001 at 0.05, 5002 at
// 0.5, 5003 at 0.95, server event 100 at 0.6, a named client event at 0.7 and
// a named server event at 0.8), sequence 1 "raise" (the bone 10 units up, a
// box up to 40), sequence 2 "still" (no events).
MdlModel LayerModel()
{
	MdlModel model = testmodels::OneBoneModel("layers.mdl");
	MdlAnimation raise;
	raise.name = "raise";
	MdlKey key;
	key.hasPosition = true;
	key.position = Vector(0, 0, 10);
	raise.keys.push_back(key);
	model.animations.push_back(raise);

	MdlSequence loop;
	loop.label = "loop";
	loop.flags = STUDIO_LOOPING;
	auto event = [](float cycle, int number, int type = 0, const char *name = "") {
		MdlEvent e;
		e.cycle = cycle;
		e.event = number;
		e.type = type;
		e.name = name;
		e.options = name[0] ? name : ("opt" + std::to_string(number)).c_str();
		return e;
	};
	loop.events = {event(0.05f, 5001), event(0.5f, 5002), event(0.6f, 100),
		event(0.7f, 0, AE_TYPE_CLIENT, "LAYER_CLIENT"), event(0.8f, 0, AE_TYPE_SERVER, "LAYER_SERVER"),
		event(0.95f, 5003)};
	model.sequences.push_back(loop);
	MdlSequence raiseSequence;
	raiseSequence.label = "raise";
	raiseSequence.animations = {1};
	raiseSequence.bbMax = Vector(5, 5, 40);
	model.sequences.push_back(raiseSequence);
	MdlSequence stillSequence;
	stillSequence.label = "still";
	model.sequences.push_back(stillSequence);
	return model;
}

class RecordingOverlay : public C_BaseAnimatingOverlay
{
public:
	void OnAnimEvent(const Vector &, const QAngle &, int event, const char *options) override
	{
		m_Events.emplace_back(event, options);
	}
	std::vector<std::pair<int, std::string>> m_Events;
};

class OverlayTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::string error;
		ASSERT_TRUE(WriteStudioModel(LayerModel(), m_Bytes, &error)) << error;
		m_Header.Attach(reinterpret_cast<const StudioHeader *>(m_Bytes.data()));
		ASSERT_EQ(3, m_Header.SequenceCount());
	}
	std::vector<uint8> m_Bytes;
	StudioModelHeader m_Header{nullptr};
};

} // namespace

TEST_F(OverlayTest, LayerEventsFireAsTheCycleWrapsAndStopWhenItStepsBack)
{
	struct Case
	{
		float from, to;
		std::vector<std::string> fired; // options of layer 0's events, then layer 1's (0 to 0.6)
		float prevAfter;
	};
	// Event 100 and the named server event never fire on the client.
	const Case cases[] = {
		{0.9f, 0.1f, {"opt5003", "opt5001", "opt5001", "opt5002"}, 0.1f}, // looped: above 0.9, then up to 0.1
		{0.5f, 0.2f, {}, 0.5f}, // back by 0.3: nothing, layer 1 neither
		{0.0f, 0.75f, {"opt5001", "opt5002", "LAYER_CLIENT", "opt5001", "opt5002"}, 0.75f},
		{0.3f, 0.3f, {"opt5001", "opt5002"}, 0.3f}, // unchanged cycle: only layer 1
	};
	for (const Case &c : cases)
	{
		RecordingOverlay entity;
		entity.SetLayerCount(2);
		*entity.LayerAt(0) = C_AnimationLayer{0, 0.0f, 1.0f, 0, 0.0f, c.to, 0.0f, 0.0f};
		*entity.LayerAt(1) = C_AnimationLayer{0, 0.0f, 1.0f, 1, 0.0f, 0.6f, 0.0f, 0.0f};
		entity.m_flPrevEventCycle[0] = c.from;
		entity.m_flPrevEventCycle[1] = 0.0f;
		entity.FireSequenceEvents(&m_Header);
		std::vector<std::string> fired;
		for (const auto &event : entity.m_Events)
			fired.push_back(event.second);
		EXPECT_EQ(c.fired, fired) << c.from << " -> " << c.to;
		EXPECT_FLOAT_EQ(c.prevAfter, entity.m_flPrevEventCycle[0]) << c.from << " -> " << c.to;
	}
}

TEST_F(OverlayTest, LayersOutsideTheModelFireNothingAndWidenNothing)
{
	RecordingOverlay entity;
	entity.SetLayerCount(3);
	*entity.LayerAt(0) = C_AnimationLayer{3, 0.0f, 1.0f, 0, 0.0f, 0.9f, 0.0f, 0.0f};
	*entity.LayerAt(1) = C_AnimationLayer{-4, 0.0f, 1.0f, 1, 0.0f, 0.9f, 0.0f, 0.0f};
	*entity.LayerAt(2) = C_AnimationLayer{1, 0.0f, 0.0f, 2, 0.0f, 0.9f, 0.0f, 0.0f}; // weight 0
	entity.FireSequenceEvents(&m_Header);
	EXPECT_TRUE(entity.m_Events.empty());
	Vector mins(-1, -1, -1), maxs(1, 1, 1);
	entity.WidenBoundsByLayers(&m_Header, mins, maxs);
	EXPECT_EQ(Vector(1, 1, 1), maxs);
	entity.LayerAt(2)->m_flWeight = 0.5f;
	entity.WidenBoundsByLayers(&m_Header, mins, maxs);
	EXPECT_EQ(Vector(5, 5, 40), maxs);
	EXPECT_EQ(Vector(-1, -1, -1), mins);
}

TEST_F(OverlayTest, OrderFifteenAndDuplicateOrdersAddNothingToThePose)
{
	struct Case
	{
		int order0, order1;
		float weight;
		float z; // the bone's height after blending
	};
	// Layer 0 plays "raise", layer 1 "still" (the rest pose) with weight 1:
	// slots blend in order, so the bone ends raised only when the raising
	// layer blends last; a layer without a slot of its own adds nothing.
	const Case cases[] = {
		{0, 1, 1.0f, 0.0f}, {1, 0, 1.0f, 10.0f}, {1, 15, 1.0f, 10.0f}, {15, 0, 1.0f, 0.0f},
		{1, 1, 1.0f, 10.0f}, // duplicate slot: the later layer is dropped
		{2, 1, 2.5f, 10.0f}, {1, 0, 0.0f, 0.0f},
	};
	for (const Case &c : cases)
	{
		C_BaseAnimatingOverlay entity;
		entity.SetLayerCount(2);
		*entity.LayerAt(0) = C_AnimationLayer{1, 0.0f, c.weight, c.order0, 0.0f, 0.0f, 0.0f, 0.0f};
		*entity.LayerAt(1) = C_AnimationLayer{2, 0.0f, 1.0f, c.order1, 0.0f, 0.0f, 0.0f, 0.0f};
		Vector position;
		Quaternion rotation;
		InitRestPose(&m_Header, &position, &rotation);
		const float pose[MAXSTUDIOPOSEPARAM] = {};
		entity.AccumulateLayers(&m_Header, &position, &rotation, pose, 0.0f, BONE_USED_BY_ANYTHING);
		EXPECT_NEAR(c.z, position.z, 1e-4f) << c.order0 << " " << c.order1 << " " << c.weight;
	}
	// Of two layers claiming slot 3, the later one is dropped.
	C_BaseAnimatingOverlay entity;
	entity.SetLayerCount(3);
	entity.LayerAt(0)->m_nOrder = 3;
	entity.LayerAt(1)->m_nOrder = 3;
	entity.LayerAt(2)->m_nOrder = 15;
	int slots[MAX_OVERLAYS];
	entity.AssignLayerSlots(slots);
	EXPECT_EQ(0, slots[3]);
	EXPECT_EQ(15, entity.LayerAt(1)->m_nOrder);
}

TEST(ClientOverlayHistories, FollowTheReceivedCountWithNamedHistories)
{
	C_BaseAnimatingOverlay entity;
	entity.SetLayerCount(3);
	ASSERT_EQ(3, entity.m_iv_AnimOverlay.Count());
	EXPECT_STREQ("C_BaseAnimatingOverlay::m_iv_AnimOverlay00", entity.m_iv_AnimOverlay[0]->GetLabel());
	EXPECT_STREQ("C_BaseAnimatingOverlay::m_iv_AnimOverlay02", entity.m_iv_AnimOverlay[2]->GetLabel());
	C_BaseAnimatingOverlay::LayerHistory *first = entity.m_iv_AnimOverlay[0];
	entity.LayerAt(0)->m_flCycle = 0.25f;
	entity.m_iv_AnimOverlay[0]->RecordSample(1.0f);
	// The same count leaves the histories alone.
	entity.SetLayerCount(3);
	EXPECT_EQ(first, entity.m_iv_AnimOverlay[0]);
	EXPECT_EQ(1, first->GetSampleCount());
	// Growing keeps the records, new ones are zero and watched.
	entity.SetLayerCount(15);
	EXPECT_EQ(15, entity.m_AnimOverlay.Count());
	EXPECT_FLOAT_EQ(0.25f, entity.LayerAt(0)->m_flCycle);
	EXPECT_EQ(0, entity.LayerAt(14)->m_nOrder);
	EXPECT_STREQ("C_BaseAnimatingOverlay::m_iv_AnimOverlay14", entity.m_iv_AnimOverlay[14]->GetLabel());
	entity.LayerAt(14)->m_flWeight = 0.5f;
	EXPECT_TRUE(entity.m_iv_AnimOverlay[14]->RecordSample(1.0f));
	entity.SetLayerCount(40); // beyond the limit: 15
	EXPECT_EQ(15, entity.m_iv_AnimOverlay.Count());
	entity.SetLayerCount(1);
	EXPECT_EQ(1, entity.m_AnimOverlay.Count());
	EXPECT_EQ(1, entity.m_iv_AnimOverlay.Count());
}

TEST(ClientOverlayHistories, LayersBlendByTheNewerSampleAndWrapLoopingCycles)
{
	const C_AnimationLayer older{1, 0.8f, 0.2f, 2, 3.0f, 0.9f, 5.0f, 6.0f};
	const C_AnimationLayer newer{2, 0.0f, 0.6f, 4, 7.0f, 0.1f, 8.0f, 9.0f};
	const C_AnimationLayer looped = InterpolatedElement::Blend(older, newer, 0.5f, true);
	EXPECT_EQ(2, looped.m_nSequence);
	EXPECT_EQ(4, looped.m_nOrder);
	EXPECT_FLOAT_EQ(0.0f, looped.m_flPrevCycle);
	EXPECT_FLOAT_EQ(0.4f, looped.m_flWeight);
	EXPECT_FLOAT_EQ(0.0f, looped.m_flPlaybackRate);
	EXPECT_FLOAT_EQ(8.0f, looped.m_flLayerAnimtime);
	EXPECT_FLOAT_EQ(9.0f, looped.m_flLayerFadeOuttime);
	EXPECT_NEAR(0.0f, looped.m_flCycle, 1e-5f); // 0.9 -> 1.1 halfway, wrapped
	EXPECT_FLOAT_EQ(0.5f, InterpolatedElement::Blend(older, newer, 0.5f, false).m_flCycle);
	// Never extrapolated.
	const C_AnimationLayer extended = InterpolatedElement::Extend(older, newer, 1.5f);
	EXPECT_EQ(0, std::memcmp(&extended, &newer, sizeof(newer)));
	// Clamped to the ranges.
	const C_AnimationLayer wild{5000, 7.0f, 9.0f, 0, 0.0f, -7.0f, 0.0f, 0.0f};
	const C_AnimationLayer clamped = InterpolatedElement::Blend(wild, wild, 0.0f, false);
	EXPECT_EQ(2048, clamped.m_nSequence);
	EXPECT_FLOAT_EQ(2.0f, clamped.m_flPrevCycle);
	EXPECT_FLOAT_EQ(-2.0f, clamped.m_flCycle);
	EXPECT_FLOAT_EQ(5.0f, clamped.m_flWeight);
	// The spline wraps a looping cycle too.
	const C_AnimationLayer p0{1, 0.0f, 1.0f, 0, 0.0f, 0.8f, 0.0f, 0.0f};
	const C_AnimationLayer p1{1, 0.0f, 1.0f, 0, 0.0f, 0.9f, 0.0f, 0.0f};
	const C_AnimationLayer p2{1, 0.0f, 1.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f};
	const float cycle = InterpolatedElement::Hermite(p0, p1, p2, 0.5f, true).m_flCycle;
	EXPECT_GT(cycle, 0.9f);
	EXPECT_LT(cycle, 1.0f);
}

TEST_F(OverlayTest, ASequenceSwitchRewritesTheOlderSamplesBeforeBlending)
{
	C_BaseAnimatingOverlay entity;
	entity.SetLayerCount(1);
	C_BaseAnimatingOverlay::LayerHistory *history = entity.m_iv_AnimOverlay[0];
	history->SetDelay(0.0f);
	*entity.LayerAt(0) = C_AnimationLayer{2, 0.0f, 1.0f, 0, 0.0f, 0.7f, 0.0f, 0.0f};
	history->RecordSample(1.0f);
	// At 2.0 the layer plays the looping sequence 0, from 0.1 to 0.3.
	*entity.LayerAt(0) = C_AnimationLayer{0, 0.1f, 0.5f, 0, 0.0f, 0.3f, 0.0f, 0.0f};
	history->RecordSample(2.0f);
	entity.RepairLayerHistories(&m_Header, 1.5f);
	const C_AnimationLayer &layer = *entity.LayerAt(0);
	EXPECT_EQ(0, layer.m_nSequence);
	EXPECT_NEAR(0.2f, layer.m_flCycle, 1e-5f); // halfway from 0.1, never from the old 0.7
	EXPECT_FLOAT_EQ(0.5f, layer.m_flWeight);
	EXPECT_FLOAT_EQ(0.1f - 0.01f, entity.m_flPrevEventCycle[0]);
	EXPECT_EQ(0, history->GetSampleValue(1).m_nSequence);
}
