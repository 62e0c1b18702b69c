// The map-editor bridge without an editor: every command answers "not
// running", and only when asked does a message box name the command, each
// builder's text as the editor would receive it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/core/util/editorbridge.h"
#include "recordingeditorwindow.h"
#include "spewcapture.h"

namespace
{
// What the message box of a command that found no editor says.
std::string NoEditorBox(const std::string &command)
{
	// The test compares the whole captured text with this, so every blank and line break counts.
	return "Editor_SendCommand Error: Could not contact Vavedodori to send the command: \n\n\"" + command +
		   "\"\n\n Vavedodori does not appear to be running.\n";
}
} // namespace

TEST(EditorBridge, WithoutAnEditorEveryCommandAnswersNotRunningAndReportsOnlyWhenAsked)
{
	struct Case
	{
		// The argument is the report flag, so the two calls of a case differ in nothing else.
		std::function<EditorSendResult(bool)> send;
		const char *command;
	};
	// Node positions are written in short form, such as 1.5, while key values and rotations get
	// six decimals. The key and value are quoted, so "target name" stays one argument despite its
	// space.
	const Case cases[] = {
		{[](bool report) { return Editor_BeginEdit("test_ctg", 3, report); }, "session_begin test_ctg 3"},
		{[](bool report) { return Editor_CheckMapVersion("test_ctg", 3, report); }, "map_check_version test_ctg 3"},
		{[](bool report) { return Editor_CreateNode("info_node", 7, 1.5f, -2.0f, 64.0f, report); },
			"node_create info_node 7 1.5 -2 64"},
		{[](bool report) { return Editor_CreateNodeLink(7, 8, report); }, "nodelink_create 7 8"},
		{[](bool report) { return Editor_SetKeyValue("light", 1.0f, 2.5f, -3.0f, "target name", "a b", report); },
			"entity_set_keyvalue light 1.000000 2.500000 -3.000000 \"target name\" \"a b\""},
		{[](bool report) { return Editor_RotateEntity("prop_static", 0.0f, 0.0f, 8.0f, 0.0f, 90.0f, 0.0f, report); },
			"entity_rotate_incremental prop_static 0.000000 0.000000 8.000000 0.000000 90.000000 0.000000"},
		{[](bool report) { return Editor_DeleteNode(7, report); }, "node_delete 7"},
		{[](bool report) { return Editor_DeleteNodeLink(7, 8, report); }, "nodelink_delete 7 8"},
		{[](bool report) { return Editor_EndEdit(report); }, "session_end"},
	};
	for (const Case &c : cases)
	{
		// A fresh capture for each case, so the text after the second call can only come from that
		// call.
		CSpewCapture spew;
		EXPECT_EQ(c.send(false), EDITOR_NOT_RUNNING) << c.command;
		EXPECT_EQ(spew.Text(), "") << c.command;
		EXPECT_EQ(c.send(true), EDITOR_NOT_RUNNING) << c.command;
		EXPECT_EQ(spew.Text(), NoEditorBox(c.command));
	}
}

TEST(EditorBridge, AnEditorWindowGetsTheTextAndItsAnswerBecomesTheResult)
{
	// Declared outside the inner block so that the text can still be read once the editor is gone.
	CSpewCapture spew;
	{
		CRecordingEditorWindow editor;
		// Reporting is on here, yet the capture is still empty below: success shows no message.
		EXPECT_EQ(Editor_DeleteNode(12, true), EDITOR_OK);
		// The refusal goes by the command's name alone, whatever its arguments.
		editor.m_Refused = {"nodelink_create"};
		EXPECT_EQ(Editor_CreateNodeLink(3, 4, false), EDITOR_BAD_COMMAND);
		EXPECT_EQ(spew.Text(), "");
		EXPECT_EQ(Editor_CreateNodeLink(3, 4, true), EDITOR_BAD_COMMAND);
		// Refused commands are recorded too, and each was sent just once.
		EXPECT_EQ(editor.m_Requests,
			(std::vector<std::string>{"node_delete 12", "nodelink_create 3 4", "nodelink_create 3 4"}));
	}
	EXPECT_NE(spew.Text().find("Vavedodori did not accept the command: \n\n\"nodelink_create 3 4\""), std::string::npos);
	// The block's end destroyed the window, so the answer changes from a refusal to not running.
	EXPECT_EQ(Editor_DeleteNode(12, false), EDITOR_NOT_RUNNING) << "the window went with the editor";
}
