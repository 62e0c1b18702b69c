// The information window: what "showinfo" and the server's panel data show
// for each content type, how table entries become text, pages or a
// temporary page file, and what its "ok" button may run.
#include "client/menus/textwindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/hlclient.h"
#include "engine/ifilesystem.h"
#include "engine/inetworkstringtable.h"
#include "gamemenutest.h"
#include "host/vgui/htmlwindow.h"
#include "panels/html.h"
#include "panels/label.h"
#include "panels/textentry.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
// A viewport holding one information window, reached through g_pViewPort.
class CInfoViewport final : public IViewPort
{
public:
	void RefreshVisiblePanels() override {}
	// The call is noted before the panel is told, so "show info" comes ahead of the "background
	// on" that the panel itself causes.
	void ShowPanelObject(IViewPortPanel *panel, bool state) override
	{
		m_Calls.push_back(std::string(state ? "show " : "hide ") + panel->ViewportPanelName());
		panel->ShowOrHide(state);
	}
	void ShowPanelByName(const char *, bool) override {}
	void ShowBackground(bool state) override { m_Calls.push_back(state ? "background on" : "background off"); }
	// With m_pPanel null the lookup finds nothing whatever the name; a test clears it to get the
	// missing-panel message.
	IViewPortPanel *FindPanelByName(const char *name) override
	{
		return m_pPanel && strcmp(name, m_pPanel->ViewportPanelName()) == 0 ? m_pPanel : nullptr;
	}
	IViewPortPanel *ActivePanel() override { return nullptr; }
	IViewPortPanel *m_pPanel = nullptr;
	std::vector<std::string> m_Calls;
};

// A string table of keys with user data.
class CInfoTable final : public INetworkStringTable
{
public:
	// Keys match by exact letters, and the first of two equal keys wins. An unknown key gives
	// INVALID_STRING_INDEX, which must not be passed on to the index-taking methods below, as they
	// don't check their range.
	int FindStringIndex(const char *text) override
	{
		for (size_t i = 0; i < m_Keys.size(); ++i)
		{
			if (m_Keys[i] == text)
				return static_cast<int>(i);
		}
		return INVALID_STRING_INDEX;
	}
	int AddString(const char *) override { return INVALID_STRING_INDEX; }
	const char *GetString(int index) override { return m_Keys[static_cast<size_t>(index)].c_str(); }
	// The length counts the stored bytes without a terminator, so data with a zero byte inside is
	// handed over whole. The pointer holds until the next Add, which may move the strings.
	const void *GetStringUserData(int index, int *length) override
	{
		*length = static_cast<int>(m_Data[static_cast<size_t>(index)].size());
		return m_Data[static_cast<size_t>(index)].data();
	}
	void Add(const std::string &key, const std::string &data)
	{
		m_Keys.push_back(key);
		m_Data.push_back(data);
	}
	// The two lists run in parallel: the data of m_Keys[i] is m_Data[i], so entries must go in
	// through Add.
	std::vector<std::string> m_Keys, m_Data;
};

// A file system with no files that notes what is removed.
class CRemovalNotingFileSystem final : public IFileSystem
{
public:
	FileHandle_t Open(const char *, const char *, const char *) override { return nullptr; }
	void Close(FileHandle_t) override {}
	int Read(void *, int, FileHandle_t) override { return 0; }
	int Write(const void *, int, FileHandle_t) override { return 0; }
	unsigned int Size(FileHandle_t) override { return 0; }
	unsigned int GetReadAlignment(FileHandle_t) override { return 0; }
	void *AllocAlignedReadBuffer(FileHandle_t, unsigned int) override { return nullptr; }
	void FreeAlignedReadBuffer(void *) override {}
	void RemoveFile(const char *fileName, const char *pathID) override
	{
		m_Removed.push_back(std::string(pathID ? pathID : "") + ":" + fileName);
	}
	std::vector<std::string> m_Removed;
};

class TextWindowTest : public GameMenuTest
{
protected:
	// Three globals are replaced before the window is made, and their old values are kept for
	// TearDown. The viewport learns of the panel last, once the window exists.
	void SetUp() override
	{
		GameMenuTest::SetUp();
		m_pFileSystemBefore = g_pFullFileSystem;
		g_pFullFileSystem = &m_FileSystem;
		m_pTableBefore = g_pStringTableInfoPanel;
		g_pStringTableInfoPanel = &m_Table;
		m_pViewportBefore = g_pViewPort;
		g_pViewPort = &m_InfoViewport;
		m_pWindow = new CTextWindow(&m_InfoViewport);
		m_pWindow->AttachToParentHandle(Root()->GetEnginePanel());
		m_InfoViewport.m_pPanel = m_pWindow;
	}
	void TearDown() override
	{
		// The window goes while the globals still point at the test's objects, because its
		// destruction removes the temporary page through g_pFullFileSystem. After a test that
		// deleted the window itself, the pointer is null and this does nothing.
		delete m_pWindow;
		g_pViewPort = m_pViewportBefore;
		g_pStringTableInfoPanel = m_pTableBefore;
		g_pFullFileSystem = m_pFileSystemBefore;
		GameMenuTest::TearDown();
	}
	void Command(const std::vector<std::string> &words)
	{
		// The engine's argument list stands in for a typed line, with words[0] as the command
		// name. That name must belong to a registered command, since neither the lookup nor the
		// cast is checked. Clearing the list afterwards keeps the words from leaking into later
		// calls.
		m_Engine.m_Args = words;
		static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
		m_Engine.m_Args.clear();
	}
	// What the window shows: "text <text>", "page <address>" or "nothing".
	std::string Shown()
	{
		// Text is looked at before the page, and "nothing" means that both panels are hidden. The
		// buffer of 8192 bytes leaves room for the 3000-character entries used below.
		if (m_pWindow->TextMessage()->IsVisibleState())
		{
			std::vector<char> text(8192);
			m_pWindow->TextMessage()->CopyText(text.data(), static_cast<int>(text.size()));
			return std::string("text ") + text.data();
		}
		if (m_pWindow->HTMLMessage()->IsVisibleState())
		{
			CHostHTMLWindow *window = m_System.Surface().HTMLWindowOf(m_pWindow->HTMLMessage()->GetEnginePanel());
			return "page " + (window ? window->CurrentURL() : std::string("(no window)"));
		}
		return "nothing";
	}

	CInfoViewport m_InfoViewport;
	CInfoTable m_Table;
	CTextWindow *m_pWindow = nullptr;

private:
	IFileSystem *m_pFileSystemBefore = nullptr;
	INetworkStringTable *m_pTableBefore = nullptr;
	IViewPort *m_pViewportBefore = nullptr;
};
} // namespace

TEST_F(TextWindowTest, ShowInfoTitlesAndShowsItsMessageWithAtLeastThreeArguments)
{
	EXPECT_STREQ(m_pWindow->ViewportPanelName(), "info");
	EXPECT_STREQ(m_pWindow->Title(), "This could be your Title.");
	EXPECT_EQ(Shown(), "text Just for 10 Euros a week!");

	// The command name isn't counted as an argument: this line has two, "0" and "Hello", one short
	// of the three needed.
	Command({"showinfo", "0", "Hello"});
	EXPECT_STREQ(m_pWindow->Title(), "This could be your Title.") << "two arguments do nothing";
	EXPECT_FALSE(m_pWindow->IsShown());

	Command({"showinfo", "0", "Hello", "World"});
	EXPECT_STREQ(m_pWindow->Title(), "Hello");
	char title[64];
	// The title is read a second time from the label, to show that the stored value also reaches
	// the screen.
	static_cast<vgui::Label *>(m_pWindow->FindChildNamed("MessageTitle"))->CopyText(title, sizeof(title));
	EXPECT_STREQ(title, "Hello");
	EXPECT_EQ(Shown(), "text World");
	EXPECT_STREQ(m_pWindow->ExitCommand(), "");
	EXPECT_TRUE(m_pWindow->IsShown());
	EXPECT_EQ(m_InfoViewport.m_Calls, (std::vector<std::string>{"show info", "background on"}));

	// The optional fourth argument becomes the exit command; the call above left it out and got an
	// empty one.
	Command({"showinfo", "0", "T", "M", "jointeam 2"});
	EXPECT_STREQ(m_pWindow->ExitCommand(), "jointeam 2");

	// From here the lookup by name fails, so the command can only report the missing panel.
	m_InfoViewport.m_pPanel = nullptr;
	CSpewCapture spew;
	Command({"showinfo", "0", "a", "b"});
	EXPECT_EQ(spew.Text(), "Couldn't find info panel.\n");
}

TEST_F(TextWindowTest, EachContentTypeShowsItsMessageTheWayItSays)
{
	m_FileSystem.AddFile("motd.html", "<html><body>Welcome</body></html>");
	m_FileSystem.AddFile("motd.txt", "Plain rules");
	m_FileSystem.AddFile("long.txt", std::string(3000, 'x'));
	// The two table entries have the same length and differ in their first character: the one
	// starting with '<' is shown as a page through a temporary file, the other as plain text.
	const std::string page(3000, '<');
	const std::string text(3000, 't');
	m_Table.Add("inline", page);
	m_Table.Add("text", text);
	// The length of 28 takes in 23 characters of address, a zero byte and "junk". The address
	// expected below ends at the zero byte.
	m_Table.Add("web", std::string("http://example.org/motd\0junk", 28));
	m_Table.Add("empty", "");

	// The type decides how the message is read: 0 as the text itself, 1 as a key into the string
	// table, 2 as an address, 3 as a file name. A text file is cut to 2047 characters, while a
	// table entry of 3000 comes through whole.
	struct Case
	{
		int type;
		const char *message;
		std::string shown;
	} cases[] = {
		{0, "#NoSuchToken", "text #NoSuchToken"},
		{2, "http://example.org/", "page http://example.org/"},
		{3, "motd.html", "page file:///memory/motd.html"},
		{3, "motd.txt", "text Plain rules"},
		{3, "long.txt", "text " + std::string(2047, 'x')},
		{3, "missing.txt", "nothing"},
		{1, "inline", "page file:///memory/textwindow_temp.html"},
		{1, "text", "text " + text},
		{1, "web", "page http://example.org/motd"},
		{1, "empty", "nothing"},
		{1, "nokey", "nothing"},
		{-1, "x", "nothing"},
		{4, "x", "nothing"},
	};
	// One window serves all rows, so a row that expects "nothing" also checks that the text or
	// page of the row before is hidden again.
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		m_pWindow->SetContents(c.type, "Title", c.message, nullptr);
		EXPECT_EQ(Shown(), c.shown) << c.type << " " << c.message;
		// The types just outside the range, -1 and 4, each leave a developer message naming the
		// number.
		if (c.type < 0 || c.type > 3)
		{
			EXPECT_EQ(spew.DevText(), "CTextWindow::Update: unknown content type " + std::to_string(c.type) + "\n");
		}
	}
	EXPECT_EQ(m_FileSystem.FileContents("textwindow_temp.html", "GAME"), page);

	// The temporary page goes with the window.
	CRemovalNotingFileSystem removals;
	// The swap comes before the delete, so that the removal made during destruction lands in the
	// noting file system.
	g_pFullFileSystem = &removals;
	delete m_pWindow;
	// TearDown deletes this pointer too, so it must be null by then.
	m_pWindow = nullptr;
	// The noting file system is a local object, so the global must stop pointing at it before the
	// test body ends.
	g_pFullFileSystem = &m_FileSystem;
	EXPECT_EQ(removals.m_Removed, (std::vector<std::string>{"GAME:textwindow_temp.html"}));
}

TEST_F(TextWindowTest, PanelDataReplacesAllFourValues)
{
	KeyValues *data = new KeyValues("data");
	data->WriteString("title", "Rules");
	data->WriteString("msg", "Be nice");
	data->WriteString("cmd", "joingame");
	data->WriteInt("type", 0);
	m_pWindow->ApplyPanelData(data);
	// The data is gone before the values are checked, so the window has to hold copies of its own.
	data->Destroy();
	EXPECT_STREQ(m_pWindow->Title(), "Rules");
	EXPECT_EQ(Shown(), "text Be nice");
	EXPECT_STREQ(m_pWindow->ExitCommand(), "joingame");

	// Long values keep 255 characters.
	const std::string longTitle(400, 'a');
	// A title of 400 characters keeps its first 255. The null command replaces the "joingame" set
	// above with an empty string.
	m_pWindow->SetContents(0, longTitle.c_str(), "m", nullptr);
	EXPECT_EQ(std::string(m_pWindow->Title()), std::string(255, 'a'));
	EXPECT_STREQ(m_pWindow->ExitCommand(), "") << "no command clears it";
}

// The exit command comes from the server: only its first command runs, and
// never one of the host's own.
TEST_F(TextWindowTest, OkRunsOnlyTheFirstCommandAndRefusesHostCommands)
{
	// Spaces in front are dropped, and a semicolon or a line break ends the first command, but not
	// a semicolon inside quotes: say "a;b" stays in one piece. The name is compared without regard
	// to letter case or to quotes around or right after it, so QUIT and "exec" are both refused.
	// When the first command is refused, the one after it isn't tried: "screenshot x;jointeam 2"
	// sends nothing.
	struct Case
	{
		const char *command;
		std::vector<std::string> sent;
		bool warned;
	} cases[] = {
		{"jointeam 2", {"jointeam 2"}, false},
		{"  jointeam 2 ; quit", {"jointeam 2"}, false},
		{"say \"a;b\";quit", {"say \"a;b\""}, false},
		{"jointeam 3\nquit", {"jointeam 3"}, false},
		{"quit", {}, true},
		{"QUIT now", {}, true},
		{"\"exec\" evil.cfg", {}, true},
		{"exec\"evil.cfg\"", {}, true},
		{"quit\"\"", {}, true},
		{"\"exec evil.cfg", {"\"exec evil.cfg"}, false},
		{"bind w quit", {}, true},
		{"screenshot x;jointeam 2", {}, true},
		{"", {}, false},
	};
	for (const Case &c : cases)
	{
		// Both logs are emptied and the window is shown again for each row, as "okay" hid it in
		// the row before.
		m_Engine.m_ClientCommands.clear();
		m_InfoViewport.m_Calls.clear();
		m_pWindow->SetContents(0, "T", "M", c.command);
		m_InfoViewport.ShowPanelObject(m_pWindow, true);
		CSpewCapture spew;
		m_pWindow->HandleCommand("okay");
		EXPECT_EQ(m_Engine.m_ClientCommands, c.sent) << c.command;
		// The warning must appear exactly in the rows marked for it; the empty command sends
		// nothing and warns of nothing.
		EXPECT_EQ(spew.Text(SPEW_WARNING).empty(), !c.warned) << c.command;
		EXPECT_FALSE(m_pWindow->IsShown()) << c.command;
		// The window closes whether its command was sent, refused or empty.
		EXPECT_EQ(m_InfoViewport.m_Calls.back(), "background off") << c.command;
	}

	// Any other command sends nothing.
	m_Engine.m_ClientCommands.clear();
	// A real exit command is set first, so that a match on "Okay" would send something; the
	// button's command is compared with its letter case.
	m_pWindow->SetContents(0, "T", "M", "jointeam 2");
	m_pWindow->HandleCommand("Okay");
	EXPECT_TRUE(m_Engine.m_ClientCommands.empty());
}
