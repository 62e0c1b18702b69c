// The map editor's stand-in: its window exists only while it runs; each
// request is printed, journaled and accepted unless a refused prefix starts
// it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/core/hosteditor.h"
#include "host/core/journal.h"
#include "spewcapture.h"
#include "tier0/sys.h"

namespace
{
// A request as the server's editor bridge sends it: a data-copy message
// with the text and its terminating zero.
intp Send(const char *text, unsigned int msg = CHostEditor::DATA_COPY_MESSAGE)
{
	struct Record
	{
		uintp tag;
		uint32 byteCount;
		const void *data;
	} record = {0, static_cast<uint32>(strlen(text) + 1), text};
	void *window = Sys_FindWindow(CHostEditor::WINDOW_NAME, CHostEditor::WINDOW_NAME);
	return window ? Sys_SendMessage(window, msg, 0, reinterpret_cast<intp>(&record)) : -1;
}
} // namespace

TEST(HostEditor, RequestsArePrintedJournaledAndAcceptedUnlessRefused)
{
	CHostJournal journal;
	CHostEditor editor;
	editor.SetJournal(&journal);
	EXPECT_EQ(Send("map_check_version test_devtools 1"), -1) << "no window before it runs";

	editor.SetRunning(true);
	editor.AddRefusedPrefix("node_create");
	editor.AddRefusedPrefix("");
	CSpewCapture spew;
	EXPECT_EQ(Send("map_check_version test_devtools 1"), 1);
	EXPECT_EQ(Send("node_create info_node 4 1 2 3"), 0);
	EXPECT_EQ(Send("node_delete 4", 75), 0) << "only data-copy messages carry requests";
	EXPECT_EQ(spew.Text(), "editor: map_check_version test_devtools 1\neditor: node_create info_node 4 1 2 3\n");
	const auto entries = journal.OfKind("editor");
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0]->Field("text"), "map_check_version test_devtools 1");
	EXPECT_FALSE(entries[0]->HasField("refused"));
	EXPECT_EQ(entries[1]->Field("refused"), "1");

	editor.SetRunning(false);
	EXPECT_EQ(Send("map_check_version test_devtools 1"), -1);
}
