/*
 * Checks the path from a connection's text to a queued input. The comma-separated text is parsed
 * into an action, an output keeps its actions in a linked list with the newest at the head, and
 * firing the output puts one event per action on the global event queue. Several tests then read
 * that queue without delivering it, so they see exact fire times, which count from a clock
 * standing at 10. The later tests save and restore such lists and compare pool counts to show that
 * list items are given back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "iotest.h"
#include "server/core/io/entityoutput.h"
#include "game_shared/save/saverestore.h"
#include "spewcapture.h"

namespace
{
class EntityOutputTest : public IoTest
{
};

// A field left out of the text is a null string_t. Turning it into "(none)" lets the tables name
// it and keeps null away from std::string, whose constructor must not be given it.
const char *Text(string_t text)
{
	return text ? text : "(none)";
}

struct QueuedEvent
{
	std::string target;
	std::string input;
	std::string value;
	float fireTime;
	int outputID;
};

// Walks the list from the earliest event and removes nothing. Events from earlier firings
// therefore show up again in a later call unless the queue was cleared in between.
std::vector<QueuedEvent> QueuedEvents()
{
	std::vector<QueuedEvent> events;
	for (EventQueuePrioritizedEvent_t *event = g_EntityEventQueue.FirstEvent(); event; event = event->m_pNext)
	{
		const char *value = event->m_VariantValue.FieldType() == FIELD_STRING
			? Text(event->m_VariantValue.String())
			: event->m_VariantValue.ToText();
		events.push_back({Text(event->m_iTarget), Text(event->m_iTargetInput), value, event->m_flFireTime,
			event->m_iOutputID});
	}
	return events;
}
} // namespace

TEST_F(EntityOutputTest, ConnectionTextFields)
{
	struct Case
	{
		const char *text;
		const char *target;
		const char *input;
		const char *parameter;
		float delay;
		int times;
	};
	// An input left out becomes "Use" and a times field left out becomes -1. The empty text is
	// different: its input stays null, while ",,,2" still gets "Use". A number is read up to the
	// first character that does not fit, so "1e1x" gives 10, and fields after the fifth are
	// dropped.
	const Case cases[] = {
		{"door", "door", "Use", "(none)", 0.0f, -1},
		{"door,Open,fast,1.5,3", "door", "Open", "fast", 1.5f, 3},
		{"door,Open,,,0", "door", "Open", "(none)", 0.0f, -1},           // 0 times: without limit
		{" door,Open", " door", "Open", "(none)", 0.0f, -1},            // blanks are kept
		{",,,2", "(none)", "Use", "(none)", 2.0f, -1},
		{"a,b,c,0.5,2,extra,fields", "a", "b", "c", 0.5f, 2},
		{"lamp,Toggle,,1e1x,-4", "lamp", "Toggle", "(none)", 10.0f, -4},
		{"", "(none)", "(none)", "(none)", 0.0f, -1},
	};
	for (const Case &test : cases)
	{
		CEventAction action(test.text);
		EXPECT_STREQ(Text(action.m_iTarget), test.target) << test.text;
		EXPECT_STREQ(Text(action.m_iTargetInput), test.input) << test.text;
		EXPECT_STREQ(Text(action.m_iParameter), test.parameter) << test.text;
		EXPECT_EQ(action.m_flDelay, test.delay) << test.text;
		EXPECT_EQ(action.m_nTimesToFire, test.times) << test.text;
	}
	CEventAction none(nullptr);
	EXPECT_EQ(none.m_iTarget, nullptr);
	EXPECT_EQ(none.m_iTargetInput, nullptr);
}

// The message is checked in both directions: it must be there for a refused delay and absent for
// an accepted one such as "0x10", which reads as 0 and stops at the x.
TEST_F(EntityOutputTest, DelaysThatAreNotDecimalNumbersAreReportedAndTakenAsZero)
{
	struct Case
	{
		const char *text;
		float delay;
		bool reported;
	};
	const Case cases[] = {
		{"door,Open,,nan", 0.0f, true},
		{"door,Open,,NaN", 0.0f, true},
		{"door,Open,,inf", 0.0f, true},
		{"door,Open,,-infinity", 0.0f, true},
		{"door,Open,,1e40", 0.0f, true},  // beyond the float range
		{"door,Open,,soon", 0.0f, true},
		{"door,Open,,0x10", 0.0f, false}, // the number 0, then text: as map keys read it
		{"door,Open,,2.5", 2.5f, false},
	};
	for (const Case &test : cases)
	{
		CSpewCapture spew;
		CEventAction action(test.text);
		EXPECT_EQ(action.m_flDelay, test.delay) << test.text;
		const std::string field = std::string(test.text).substr(strlen("door,Open,,"));
		const std::string message = "Map key \"delay\" has a bad value \"" + field + "\"\n";
		EXPECT_EQ(spew.Text().find(message) != std::string::npos, test.reported) << test.text << ": " << spew.Text();
	}
}

// The queue sorts a NaN fire time behind all others, so a NaN that got through the parser would
// put "now" last. Taken as 0 it fires at 10, ahead of "later" at 11.
TEST_F(EntityOutputTest, AnOutputWithANanDelayFiresAtOnce)
{
	CIoTestEntity *caller = Make("io_test", "relay");
	CBaseEntityOutput output;
	output.AddConnectionText("later,InLater,,1");
	output.AddConnectionText("now,InNow,,nan");
	output.FireWithoutValue(nullptr, caller, 0.0f);
	std::vector<QueuedEvent> events = QueuedEvents();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].target, "now");
	EXPECT_EQ(events[0].fireTime, 10.0f); // the current time
	EXPECT_EQ(events[1].target, "later");
}

TEST_F(EntityOutputTest, LongFieldsAreCutAndEveryConnectionTakesTheNextStamp)
{
	const std::string longTarget(400, 't');
	// Read before either action is made, because each constructor advances the shared stamp, also
	// the one given no text.
	const int32 before = CurrentEventActionStamp();
	CEventAction first((longTarget + ",In").c_str());
	CEventAction second(nullptr);
	EXPECT_EQ(first.m_iIDStamp, before + 1);
	EXPECT_EQ(second.m_iIDStamp, before + 2);
	// The target is cut from 400 to 255 characters, but parsing goes on at the comma after the
	// full field, so the input is still found.
	EXPECT_EQ(std::string(first.m_iTarget), std::string(255, 't'));
	EXPECT_STREQ(first.m_iTargetInput, "In");
}

// Each added connection goes to the head of the list and firing walks from the head, so out_b is
// queued before out_a. In the queue this order shows only when the fire times are equal.
TEST_F(EntityOutputTest, ConnectionsFireNewestFirstWithTheirDelays)
{
	CIoTestEntity *caller = Make("io_test", "relay");
	CBaseEntityOutput output;
	output.AddConnectionText("out_a,InA");
	output.AddConnectionText("out_b,InB,,0.25");
	EXPECT_EQ(output.ActionCount(), 2);
	EXPECT_EQ(output.LongestDelay(), 0.25f);

	variant_t value;
	value.AssignInt(7);
	// The extra delay is added to each connection's own: 10 + 1 + 0 = 11 for out_a and 10 + 1 +
	// 0.25 = 11.25 for out_b.
	output.Fire(value, nullptr, caller, 1.0f);
	std::vector<QueuedEvent> events = QueuedEvents();
	ASSERT_EQ(events.size(), 2u);
	// Both get the extra second; out_b was added last, so it was queued first,
	// but out_a fires earlier.
	EXPECT_EQ(events[0].target, "out_a");
	EXPECT_EQ(events[0].fireTime, 11.0f);
	EXPECT_EQ(events[0].value, "7");
	EXPECT_EQ(events[1].target, "out_b");
	EXPECT_EQ(events[1].fireTime, 11.25f);
	EXPECT_EQ(events[1].outputID, output.m_ActionList->m_iIDStamp);

	g_EntityEventQueue.Clear();
	CBaseEntityOutput sameDelay;
	sameDelay.AddConnectionText("out_a,In");
	sameDelay.AddConnectionText("out_b,In");
	sameDelay.FireWithoutValue(nullptr, caller);
	events = QueuedEvents();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].target, "out_b");
	EXPECT_EQ(events[1].target, "out_a");
}

// A connection with its own parameter sends that and fires at 10 + 0.5 = 10.5, leaving the extra
// second out. One without a parameter sends the output's value at 10 + 1 + 0.5 = 11.5.
TEST_F(EntityOutputTest, AParameterReplacesTheValueAndIgnoresTheExtraDelay)
{
	CBaseEntityOutput withParameter;
	withParameter.AddConnectionText("T,In,param,0.5");
	CBaseEntityOutput withoutParameter;
	withoutParameter.AddConnectionText("T,In,,0.5");
	variant_t value;
	value.AssignFloat(3.0f);
	withParameter.Fire(value, nullptr, nullptr, 1.0f);
	withoutParameter.Fire(value, nullptr, nullptr, 1.0f);
	std::vector<QueuedEvent> events = QueuedEvents();
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].fireTime, 10.5f);
	EXPECT_EQ(events[0].value, "param");
	EXPECT_EQ(events[1].fireTime, 11.5f);
	EXPECT_EQ(events[1].value, "3");
}

TEST_F(EntityOutputTest, TimesLimitedConnectionsRemoveThemselves)
{
	CIoTestEntity *caller = Make("io_test", "counter");
	CBaseEntityOutput output;
	output.AddConnectionText("forever,In");
	output.AddConnectionText("thrice,In,,,3");
	output.AddConnectionText("negative,In,,,-3");
	const int pooled = EntityListPoolCount();

	CSpewCapture spew;
	for (int fire = 1; fire <= 3; fire++)
	{
		output.FireWithoutValue(nullptr, caller);
		// The third firing uses up the limit of 3, and the connection leaves the list in that same
		// call, so the counts are 3, 3, 2.
		EXPECT_EQ(output.ActionCount(), fire < 3 ? 3 : 2) << fire;
	}
	EXPECT_EQ(EntityListPoolCount(), pooled - 1);
	EXPECT_NE(spew.DevText().find("Removing from action list: (io_test,counter) -> (thrice,In)\n"),
		std::string::npos);
	// A fourth firing reaches the two connections left. Nothing is delivered in between, so the
	// queue holds 9 + 2 = 11 events.
	output.FireWithoutValue(nullptr, nullptr);
	EXPECT_EQ(static_cast<int>(QueuedEvents().size()), 3 * 3 + 2);

	// The count below -1 only counts down.
	CEventAction *negative = output.m_ActionList;
	EXPECT_STREQ(negative->m_iTarget, "negative");
	EXPECT_EQ(negative->m_nTimesToFire, -7);
	// With "thrice" unlinked, "forever" comes next in the list, and four firings have left its -1
	// unchanged.
	EXPECT_EQ(output.m_ActionList->m_pNext->m_nTimesToFire, -1);
}

TEST_F(EntityOutputTest, FiringPrintsEachConnection)
{
	CIoTestEntity *caller = Make("io_test", "btn");
	CBaseEntityOutput output;
	output.AddConnectionText("door,Open,,2");
	output.AddConnectionText("lamp,On,bright");
	CSpewCapture spew;
	output.FireWithoutValue(nullptr, caller);
	output.FireWithoutValue(nullptr, nullptr);
	// The delay appears with one decimal and only when it is not zero, the parameter has its own
	// parentheses even when empty, and a missing caller prints as NULL,NULL. The whole text is
	// compared, so one more developer message would fail the test.
	EXPECT_EQ(spew.DevText(),
		"(10.00) output: (io_test,btn) -> (lamp,On)(bright)\n"
		"(10.00) output: (io_test,btn) -> (door,Open,2.0)()\n"
		"(10.00) output: (NULL,NULL) -> (lamp,On)(bright)\n"
		"(10.00) output: (NULL,NULL) -> (door,Open,2.0)()\n");
}

// The overlay bit on the caller adds a second line per connection, without the time and the
// parameter parentheses. The lines must alternate, so the logging belongs inside the loop over the
// connections.
TEST_F(EntityOutputTest, ACallerLoggingMessagesLogsEachConnectionAfterItsPrint)
{
	CIoTestEntity *caller = Make("io_test", "btn");
	caller->m_debugOverlays |= OVERLAY_MESSAGE_BIT;
	CBaseEntityOutput output;
	output.AddConnectionText("door,Open,,2");
	output.AddConnectionText("lamp,On");
	CSpewCapture spew;
	output.FireWithoutValue(nullptr, caller);
	EXPECT_EQ(spew.DevText(),
		"(10.00) output: (io_test,btn) -> (lamp,On)()\n"
		"output: (io_test,btn) -> (lamp,On)\n"
		"(10.00) output: (io_test,btn) -> (door,Open,2.0)()\n"
		"output: (io_test,btn) -> (door,Open,2.0)\n");
}

TEST_F(EntityOutputTest, MapKeysAndAddOutputConnectOutputs)
{
	CIoTestEntity *entity = Make("io_test", "e");
	EXPECT_TRUE(entity->ApplyKeyValue("OnUser1", "t1,In1"));
	EXPECT_EQ(entity->m_OnUser1.ActionCount(), 1);

	variant_t text;
	// The first space ends the output name, and colons separate the fields just as commas do, so
	// this gives the same action as "target,Input,param,1.5,2".
	text.AssignString(MakePooledString("OnUser2 target:Input:param:1.5:2"));
	EXPECT_TRUE(entity->ReceiveInput("AddOutput", nullptr, nullptr, text, 0));
	ASSERT_EQ(entity->m_OnUser2.ActionCount(), 1);
	CEventAction *action = entity->m_OnUser2.m_ActionList;
	EXPECT_STREQ(action->m_iTarget, "target");
	EXPECT_STREQ(action->m_iTargetInput, "Input");
	EXPECT_STREQ(action->m_iParameter, "param");
	EXPECT_EQ(action->m_flDelay, 1.5f);
	EXPECT_EQ(action->m_nTimesToFire, 2);

	// Not an output: applied as any other key.
	text.AssignString(MakePooledString("health 55"));
	entity->ReceiveInput("AddOutput", nullptr, nullptr, text, 0);
	EXPECT_EQ(entity->m_iHealth, 55);

	CSpewCapture spew;
	text.AssignString(MakePooledString("OnUser3,t,In"));
	entity->ReceiveInput("AddOutput", nullptr, nullptr, text, 0);
	EXPECT_EQ(entity->m_OnUser3.ActionCount(), 0);
	EXPECT_EQ(spew.Text(SPEW_WARNING),
		"AddOutput input fired with bad string. Format: <output name> <targetname>,<inputname>,<parameter>,<delay>,"
		"<max times to fire (-1 == infinite)>\n");

	// Longer than the buffer: the connection is cut at 259 characters.
	const std::string longValue = "OnUser4 " + std::string(400, 'x');
	text.AssignString(MakePooledString(longValue.c_str()));
	entity->ReceiveInput("AddOutput", nullptr, nullptr, text, 0);
	ASSERT_EQ(entity->m_OnUser4.ActionCount(), 1);
	// The cut applies to name and connection together: "OnUser4 " takes 8 of the 259 characters
	// and leaves 251 for the target. That is below the 255 a single field may hold, so the parser
	// cuts nothing more.
	EXPECT_EQ(std::string(entity->m_OnUser4.m_ActionList->m_iTarget), std::string(259 - 8, 'x'));
}

TEST_F(EntityOutputTest, FireUserInputsFireTheirOutputsWithThisEntityAsCaller)
{
	CIoTestEntity *entity = Make("io_test", "relay");
	CIoTestEntity *target = Make("io_test", "target");
	CIoTestEntity *activator = Make("io_test", "player");
	entity->ApplyKeyValue("OnUser3", "target,TakeVoid");
	// The input gets no caller here, so the caller seen by the target must come from the output
	// being fired.
	entity->ReceiveInput("FireUser3", activator, nullptr, variant_t(), 0);
	g_EntityEventQueue.DeliverDueEvents();
	ASSERT_EQ(target->m_Received.size(), 1u);
	EXPECT_EQ(target->m_Received[0].activator, activator);
	EXPECT_EQ(target->m_Received[0].caller, entity);
	EXPECT_EQ(target->m_Received[0].outputID, entity->m_OnUser3.m_ActionList->m_iIDStamp);
}

TEST_F(EntityOutputTest, OutputsRoundTripThroughASaveInTheirOrder)
{
	struct Holder
	{
		CBaseEntityOutput outputs[2];
	};
	static FieldDesc s_Field = {FIELD_CUSTOM, "m_Outputs", 0, 0, 2, FDESC_SAVE | FDESC_OUTPUT, "Outputs",
		GetEventsSaveDataOps(), nullptr, nullptr, 0, nullptr, 0, 0.0f};

	Holder saved;
	saved.outputs[0].AddConnectionText("first,In,p,1,2");
	saved.outputs[0].AddConnectionText("second,In2");
	saved.outputs[0].m_Value.AssignInt(12);
	saved.outputs[1].AddConnectionText("other");
	// The list is "second", then "first". A new action takes a fresh stamp, so the saved one is
	// kept here to show that a restore puts the old stamp back.
	const int32 stampFirst = saved.outputs[0].m_ActionList->m_pNext->m_iIDStamp;

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	ASSERT_NE(buffer, nullptr);
	{
		CSave save(buffer);
		ASSERT_TRUE(save.WriteFields("Holder", &saved, nullptr, &s_Field, 1));
	}
	// Marks the end of the saved data. The read below has to stop exactly here, or data following
	// it would be read from the wrong place.
	const int written = buffer->GetPosition();
	buffer->SetPosition(0);

	Holder restored;
	restored.outputs[1].AddConnectionText("replaced");
	{
		CRestore restore(buffer);
		ASSERT_TRUE(restore.ReadFields("Holder", &restored, nullptr, &s_Field, 1));
	}
	EXPECT_EQ(buffer->GetPosition(), written);
	ASSERT_EQ(restored.outputs[0].ActionCount(), 2);
	// The saved order has the newest first. Putting each action read at the head would turn that
	// order round.
	CEventAction *head = restored.outputs[0].m_ActionList;
	EXPECT_STREQ(head->m_iTarget, "second");
	EXPECT_STREQ(head->m_pNext->m_iTarget, "first");
	EXPECT_STREQ(head->m_pNext->m_iParameter, "p");
	EXPECT_EQ(head->m_pNext->m_flDelay, 1.0f);
	EXPECT_EQ(head->m_pNext->m_nTimesToFire, 2);
	EXPECT_EQ(head->m_pNext->m_iIDStamp, stampFirst);
	EXPECT_EQ(restored.outputs[0].m_Value.Int(), 12);
	ASSERT_EQ(restored.outputs[1].ActionCount(), 1);
	EXPECT_STREQ(restored.outputs[1].m_ActionList->m_iTarget, "other");
	FreeSaveRestoreBuffer(buffer);
}

TEST_F(EntityOutputTest, ACountTheSavedDataDoNotBackKeepsWhatWasRead)
{
	static FieldDesc s_Field = {FIELD_CUSTOM, "m_Output", 0, 0, 1, FDESC_SAVE | FDESC_OUTPUT, "Output",
		GetEventsSaveDataOps(), nullptr, nullptr, 0, nullptr, 0, 0.0f};
	CBaseEntityOutput saved;
	saved.AddConnectionText("only");

	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(4096);
	ASSERT_NE(buffer, nullptr);
	{
		CSave save(buffer);
		save.WriteFields("Holder", &saved, nullptr, &s_Field, 1);
	}
	// Claim a huge connection count: the count is the first integer inside
	// the field's block (set header, set count, field header, then it).
	const int written = buffer->GetPosition();
	int32 huge = 0x7FFFFFFF;
	// The three parts before the count take 12 bytes together. The data still hold one connection,
	// so the reader must stop when they run out instead of looping up to the count.
	memcpy(buffer->m_pBaseData + 12, &huge, 4);

	// The restore sees exactly the saved bytes.
	CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(written);
	ASSERT_NE(copy, nullptr);
	memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(written));
	memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);

	CBaseEntityOutput restored;
	// Already includes the connection of the saved output. The restore may add exactly one item,
	// with none left over from the read that ran out of data.
	const int pooled = EntityListPoolCount();
	{
		CSpewCapture quiet;
		CRestore restore(copy);
		restore.ReadFields("Holder", &restored, nullptr, &s_Field, 1);
	}
	ASSERT_EQ(restored.ActionCount(), 1);
	EXPECT_STREQ(restored.m_ActionList->m_iTarget, "only");
	EXPECT_EQ(EntityListPoolCount(), pooled + 1);
	FreeSaveRestoreBuffer(copy);
	FreeSaveRestoreBuffer(buffer);
}

TEST_F(EntityOutputTest, EmptinessAndFreeing)
{
	FieldDesc field = {FIELD_CUSTOM, "m_Output", 0, 0, 1, FDESC_SAVE, nullptr, GetEventsSaveDataOps(), nullptr,
		nullptr, 0, nullptr, 0, 0.0f};
	CBaseEntityOutput output;
	SaveRestoreFieldInfo info = {&output, nullptr, &field};
	EXPECT_TRUE(GetEventsSaveDataOps()->IsEmpty(info));
	EXPECT_TRUE(GetEventsSaveDataOps()->Parse(info, "t,In"));
	EXPECT_FALSE(GetEventsSaveDataOps()->IsEmpty(info));
	output.FreeActions();
	// With the connections freed, a value that is set is enough to make the output count as not
	// empty.
	output.m_Value.AssignInt(1);
	EXPECT_FALSE(GetEventsSaveDataOps()->IsEmpty(info));

	const int pooled = EntityListPoolCount();
	output.AddConnectionText("a,,,-2");
	output.AddConnectionText("b");
	EXPECT_EQ(output.LongestDelay(), 0.0f);   // negative delays never raise it
	output.FreeActions();
	EXPECT_EQ(output.m_ActionList, nullptr);
	EXPECT_EQ(EntityListPoolCount(), pooled);
}

TEST_F(EntityOutputTest, MultiInputValuesKeepOneItemPerOutput)
{
	const int pooled = EntityListPoolCount();
	{
		CMultiInputValueList list;
		variant_t a, b, c;
		a.AssignInt(1);
		b.AssignInt(2);
		c.AssignInt(3);
		// The value for 10 goes in first, 20 is put ahead of it, and the second value for 10
		// replaces the 1 by 3 in place. The list ends as 20 with 2, then 10 with 3.
		list.AddValue(a, 10);
		list.AddValue(b, 20);
		list.AddValue(c, 10);
		ASSERT_NE(list.m_pHead, nullptr);
		EXPECT_EQ(list.m_pHead->outputID, 20);
		EXPECT_EQ(list.m_pHead->value.Int(), 2);
		ASSERT_NE(list.m_pHead->pNext, nullptr);
		EXPECT_EQ(list.m_pHead->pNext->outputID, 10);
		EXPECT_EQ(list.m_pHead->pNext->value.Int(), 3);
		EXPECT_EQ(list.m_pHead->pNext->pNext, nullptr);
		EXPECT_EQ(EntityListPoolCount(), pooled + 2);
	}
	EXPECT_EQ(EntityListPoolCount(), pooled);
}
