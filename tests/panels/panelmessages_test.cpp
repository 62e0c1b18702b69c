/*
 * Sends KeyValues messages to panels and checks which handler runs, with which arguments, and
 * when. A message name is looked up in the map of the panel's class and then along the chain to
 * its base classes, and the named parameters become the handler's arguments. Send delivers at
 * once, while posted messages and signals to action targets wait in a queue until RunFrame. The
 * recording panels write each handled call to m_Log, which most tests compare as a whole, so an
 * extra or repeated call fails too.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"
#include "spewcapture.h"
#include "tier0/icommandline.h"

namespace
{
class PanelMessagesTest : public PanelTestHost
{
};

// A class that maps "KeyCodeTyped" again, and one with an invalid pair.
class CKeyPanel : public CRecordingPanel
{
public:
	CKeyPanel(vgui::Panel *parent, const char *name) : CRecordingPanel(parent, name)
	{
		// Function statics run once per process, at the first construction, so later panels do not
		// add the entries again. The name given here must match the one in ClassMessageMap, or
		// lookups would start from a different map.
		static bool s_bDone = vgui::ChainPanelMessageMap("KeyPanel", "RecordingPanel", &StaticClassName);
		static bool s_bEntries = [] {
			vgui::PanelMessageMap *map = vgui::FindOrAddPanelMessageMap("KeyPanel");
			vgui::AddPanelMessageEntry(map, "KeyCodeTyped", &CKeyPanel::OwnKey, 1, vgui::DATATYPE_INT, "code");
			// The entry declares a float and an int although the method takes two ints. The pair
			// is there to be rejected, so Mixed must never run.
			vgui::AddPanelMessageEntry(map, "Mixed", &CKeyPanel::Mixed, 2, vgui::DATATYPE_FLOAT, "a",
				vgui::DATATYPE_INT, "b");
			vgui::AddPanelMessageEntry(map, "Pair", &CKeyPanel::Pair, 2, vgui::DATATYPE_CONSTCHARPTR, "a",
				vgui::DATATYPE_CONSTCHARPTR, "b");
			// 42 stands in for a type the dispatcher does not know, so OwnKey must not be called
			// through this entry.
			vgui::AddPanelMessageEntry(map, "Odd", &CKeyPanel::OwnKey, 1, 42, "code");
			return true;
		}();
		(void)s_bDone;
		(void)s_bEntries;
	}
	static const char *StaticClassName() { return "KeyPanel"; }
	vgui::PanelMessageMap *ClassMessageMap() override { return vgui::FindOrAddPanelMessageMap("KeyPanel"); }
	void OwnKey(int code) { m_Log.push_back("OwnKey " + std::to_string(code)); }
	void Mixed(int a, int b) { m_Log.push_back("Mixed"); }
	void Pair(const char *a, const char *b) { m_Log.push_back(std::string("Pair ") + a + " " + b); }
};

TEST_F(PanelMessagesTest, ParametersMissingFromAMessageTakeTheirDefaults)
{
	CRecordingPanel *panel = new CRecordingPanel(Root(), "p");
	panel->m_bPassInput = false;
	Send(panel, new KeyValues("OnCursorMoved", "x", 5));
	// Neither the message name nor the parameter name matches in case, and the value is a string:
	// "ACTIVATE" with CODE "12" still arrives as the integer 12.
	KeyValues *named = new KeyValues("ACTIVATE");
	named->WriteString("CODE", "12");
	Send(panel, named);
	Send(panel, new KeyValues("Activate"));
	Send(panel, new KeyValues("KeyCodeTyped"));
	EXPECT_EQ(panel->m_Log,
		(std::vector<std::string>{"CursorMoved 5 0", "Activate 12", "Activate 0", "KeyCodeTyped 0"}));
}

TEST_F(PanelMessagesTest, TheMostDerivedClassThatMapsAMessageHandlesIt)
{
	CKeyPanel *derived = new CKeyPanel(Root(), "derived");
	CRecordingPanel *base = new CRecordingPanel(Root(), "base");
	derived->m_bPassInput = base->m_bPassInput = false;
	Send(derived, new KeyValues("KeyCodeTyped", "code", 7));
	Send(base, new KeyValues("KeyCodeTyped", "code", 7));
	// KeyPanel has no entry for "Close", so the lookup goes on to RecordingPanel. "KeyCodeTyped"
	// stops at OwnKey, and the inherited handler does not log it as well.
	Send(derived, new KeyValues("Close"));
	EXPECT_EQ(derived->m_Log, (std::vector<std::string>{"OwnKey 7", "Close"}));
	EXPECT_EQ(base->m_Log, std::vector<std::string>{"KeyCodeTyped 7"});
	EXPECT_STREQ(derived->ClassNameOf(), "KeyPanel");
	Send(derived, new KeyValues("Pair", "a", "one", "b", "two"));
	EXPECT_EQ(derived->m_Log.back(), "Pair one two");
}

TEST_F(PanelMessagesTest, RequestFocusGoesThroughTheStaticTable)
{
	CRecordingPanel *parent = new CRecordingPanel(Root(), "parent");
	CRecordingPanel *child = new CRecordingPanel(parent, "child");
	child->m_bPassInput = false;
	Send(child, new KeyValues("RequestFocus", "direction", 1));
	EXPECT_EQ(child->m_Log, std::vector<std::string>{"RequestFocus"});
	// The base handler passes "OnRequestFocus" up at once.
	CRecordingPanel *grandchild = new CRecordingPanel(parent, "grandchild");
	Send(grandchild, new KeyValues("RequestFocus"));
	// The single entry comes from the grandchild. The child's earlier request, sent with
	// m_bPassInput off, did not reach the parent.
	EXPECT_EQ(parent->m_Log, (std::vector<std::string>{"RequestFocus"}));
}

TEST_F(PanelMessagesTest, ClassNamesDropTheNamespaceAndIgnoreCase)
{
	// Equal pointers mean one shared map, so entries added under either spelling are seen under
	// both.
	EXPECT_EQ(vgui::FindOrAddPanelMessageMap("vgui::Button"), vgui::FindOrAddPanelMessageMap("button"));
	EXPECT_EQ(vgui::FindOrAddPanelMessageMap("VGUI::Panel"), vgui::FindOrAddPanelMessageMap("Panel"));
	EXPECT_NE(vgui::FindOrAddPanelMessageMap("Button"), vgui::FindOrAddPanelMessageMap("Label"));
}

TEST_F(PanelMessagesTest, ActionTargetsGetCopiesAndTheFirstGetsTheMessage)
{
	vgui::Panel *source = new vgui::Panel(Root(), "source");
	CRecordingPanel *targets[3];
	for (int i = 0; i < 3; ++i)
	{
		targets[i] = new CRecordingPanel(Root(), "t");
		source->AddActionTarget(targets[i]);
	}
	// Adding a target twice has no effect: the count stays at 3 and the target gets one "Close"
	// per signal.
	source->AddActionTarget(targets[0]);
	EXPECT_EQ(source->ActionTargetCount(), 3);
	Send(source, new KeyValues("Command", "command", "Close"));
	// One message per target is queued and none is delivered before the frame runs.
	EXPECT_EQ(System().PendingMessageCount(), 3);
	RunFrame();
	for (CRecordingPanel *target : targets)
		EXPECT_EQ(target->m_Log, std::vector<std::string>{"Close"});
	// Removed and deleted targets are skipped; with none the message is freed.
	source->RemoveActionTarget(targets[1]);
	// The deleted panel was never removed as a target, so the next signal has to cope with a
	// target that is gone. Only the first two logs may be read from here on.
	delete targets[2];
	source->SignalActionTargets(new KeyValues("Close"));
	RunFrame();
	// The first target has both signals, 1 + 1 = 2, while the removed one still has only the
	// first.
	EXPECT_EQ(targets[0]->m_Log.size(), 2u);
	EXPECT_EQ(targets[1]->m_Log.size(), 1u);
	source->RemoveActionTarget(targets[0]);
	source->SignalActionTargets(new KeyValues("Close"));
	EXPECT_EQ(System().PendingMessageCount(), 0);
}

TEST_F(PanelMessagesTest, ACommandSignalsAMessageNamedAfterIt)
{
	CRecordingPanel *button = new CRecordingPanel(Root(), "button");
	CRecordingPanel *dialog = new CRecordingPanel(Root(), "dialog");
	button->AddActionTarget(dialog);
	Send(button, new KeyValues("Command", "command", "Close"));
	RunFrame();
	// The sender handles the command itself as well as signalling it, so both panels have an
	// entry.
	EXPECT_EQ(button->m_Log, std::vector<std::string>{"Command Close"});
	EXPECT_EQ(dialog->m_Log, std::vector<std::string>{"Close"});
}

TEST_F(PanelMessagesTest, AnUnhandledMessageIsDroppedSilently)
{
	vgui::Panel *panel = new vgui::Panel(Root(), "P");
	CSpewCapture spew;
	Send(panel, new KeyValues("Foo"));
	EXPECT_EQ(spew.Text(), "");
}

// The command line is asked once per process, on the first unhandled
// message: the report is checked in a fresh process of its own.
class PanelMessagesDeathTest : public PanelTestHost
{
};

TEST_F(PanelMessagesDeathTest, WithVguiMessagesAnUnhandledMessageIsReported)
{
	// The threadsafe style starts the test program again for the child and runs this test from its
	// beginning, so the child has not yet asked for the command line. A plain fork would inherit
	// an answer already cached in this process.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	vgui::Panel *panel = new vgui::Panel(Root(), "P");
	// The child prints the captured spew in brackets on stderr, where the pattern can match it,
	// and leaves by _exit so that no exit handlers or static destructors run.
	EXPECT_EXIT(
		{
			CommandLine_Tier0()->CreateCmdLine("zyrhost -vguimessages");
			CSpewCapture spew;
			KeyValues *message = new KeyValues("Foo");
			panel->DispatchMessage(message, 0);
			message->Destroy();
			fprintf(stderr, "[%s]", spew.Text().c_str());
			fflush(stderr);
			_exit(0);
		},
		testing::ExitedWithCode(0), "\\[Message 'Foo' not handled by panel 'P'\n\\]");
}

TEST_F(PanelMessagesTest, InvalidParameterTypesAreReportedAndCountAsHandled)
{
	CKeyPanel *panel = new CKeyPanel(Root(), "P");
	CSpewCapture spew;
	Send(panel, new KeyValues("Mixed", "a", 1, "b", 2));
	Send(panel, new KeyValues("Odd", "code", 3));
	// The whole text is compared: the unsupported pair is reported once, and the unknown type 42
	// adds no line of its own.
	EXPECT_EQ(spew.Text(), "Message 'Mixed', sent to 'P', has invalid parameter types\n");
	EXPECT_TRUE(panel->m_Log.empty());
}

TEST_F(PanelMessagesTest, PostedMessagesWaitForTheirDelayAndDieWithTheirTarget)
{
	CRecordingPanel *target = new CRecordingPanel(Root(), "target");
	vgui::Panel *sender = new vgui::Panel(Root(), "sender");
	// The delayed message is posted first but must arrive second, so the delay decides the order
	// and not the posting.
	sender->PostMessageToPanel(target, new KeyValues("Activate", "code", 1), 0.5f);
	sender->PostMessageToPanel(target, new KeyValues("Activate", "code", 2));
	RunFrame();
	EXPECT_EQ(target->m_Log, std::vector<std::string>{"Activate 2"});
	AdvanceMs(499);
	RunFrame();
	EXPECT_EQ(target->m_Log.size(), 1u);
	// 499 + 1 = 500 ms: the message is due exactly when its half second is reached, not one
	// millisecond before.
	AdvanceMs(1);
	RunFrame();
	EXPECT_EQ(target->m_Log.back(), "Activate 1");
	sender->PostMessageToPanel(target, new KeyValues("Activate", "code", 3), 1.0f);
	// The third message is still waiting here. Running past its one second shows that it leaves
	// the queue without touching the deleted target.
	delete target;
	AdvanceMs(2000);
	RunFrame();
	EXPECT_EQ(System().PendingMessageCount(), 0);
	// Into a child by name, and to a child that is not there.
	vgui::Panel *parent = new vgui::Panel(Root(), "parent");
	CRecordingPanel *named = new CRecordingPanel(parent, "Named");
	// Child names match without regard to case, and a message for a name that no child has is
	// simply dropped.
	parent->SendMessageToChild("named", new KeyValues("Close"));
	parent->SendMessageToChild("nobody", new KeyValues("Close"));
	RunFrame();
	EXPECT_EQ(named->m_Log, std::vector<std::string>{"Close"});
}

TEST_F(PanelMessagesTest, MoveTellsThePanelAndItsDirectChildren)
{
	struct CMovePanel : CRecordingPanel
	{
		using CRecordingPanel::CRecordingPanel;
		void HandleMoved() override { m_Log.push_back("Moved"); }
	};
	CMovePanel *top = new CMovePanel(Root(), "top");
	CMovePanel *child = new CMovePanel(top, "child");
	CMovePanel *grandchild = new CMovePanel(child, "grandchild");
	// The grandchild is two levels down and must hear nothing, since the notice does not recurse.
	Send(top, new KeyValues("Move"));
	EXPECT_EQ(top->m_Log, std::vector<std::string>{"Moved"});
	EXPECT_EQ(child->m_Log, std::vector<std::string>{"Moved"});
	EXPECT_TRUE(grandchild->m_Log.empty());
}

TEST_F(PanelMessagesTest, DeleteDeletesThePanelAtOnce)
{
	vgui::Panel *panel = new vgui::Panel(Root(), "doomed");
	vgui::PanelHandle handle;
	handle.Assign(panel);
	Send(panel, new KeyValues("Delete"));
	// No frame runs in between, so the raw pointer is already invalid after Send and only the
	// handle may be asked.
	EXPECT_FALSE(handle.IsLive());
}
} // namespace
