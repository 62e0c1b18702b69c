/*
 * Checks the console buffer and the word splitting under it, from raw text to the commands and
 * variables it drives. The HostConsole fixture builds a host on a temporary game directory with
 * scripts and registers the commands and variables defined here. Run adds text to the buffer and
 * executes it once; each rec command then appends its words to g_Runs, which the tests compare
 * with the expected order. Where a wait is involved, the tests call EndFrame themselves to let a
 * frame pass. Warnings and printed values are read back through CSpewCapture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/icvar.h"
#include "host/core/enginehost.h"
#include "hosttest.h"
#include "spewcapture.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// Global because the command callbacks are plain functions without context. SetUp empties it, and
// tests with several phases clear it between them.
std::vector<std::string> g_Runs;

// Records the words of each run as the engine hands them to a command:
// "word|word|...  args=<text after the name>".
void RecordRun()
{
	IEngineServer *engine = &CEngineHost::GetActive()->GetEngineServer();
	std::string run;
	// The words have lost their quotes while Cmd_Args keeps them, so the record shows both: rec
	// "b;c" d becomes rec|b;c|d  args="b;c" d.
	for (int i = 0; i < engine->Cmd_Argc(); ++i)
	{
		if (i)
			run += '|';
		run += engine->Cmd_Argv(i);
	}
	run += "  args=";
	run += engine->Cmd_Args();
	g_Runs.push_back(run);
}

void AddMore()
{
	CEngineHost::GetActive()->GetConsole().AddText("rec added later\n");
	g_Runs.push_back("addmore");
}

ConCommand rec("rec", RecordRun, "Records its words", FCVAR_UNLINKED);
ConCommand addmore("addmore", AddMore, "Adds a command to the buffer", FCVAR_UNLINKED);
ConVar test_var("test_var", "default", FCVAR_UNLINKED, "A variable of the console tests");
ConVar test_secret("test_secret", "hidden", FCVAR_UNLINKED | FCVAR_PROTECTED);

// A host whose game directory holds the scripts of the tests, with the
// test's command and variable registered.
class HostConsole : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_Runs.clear();
		// The variables live as long as the program, so a value set by an earlier test has to be
		// taken back.
		test_var.Revert();
		test_secret.Revert();
		ASSERT_TRUE(WriteTextFile(m_Game / "cfg/test.cfg", "rec one // a comment; rec not run\n"
														   "rec \"two words\";rec three\r\n"
														   "\n"
														   "test_var from_script\n"));
		ASSERT_TRUE(WriteTextFile(m_Game / "cfg/outer.cfg", "rec outer\nexec test\nrec after\n"));
		ASSERT_TRUE(WriteTextFile(m_Game / "cfg/self.cfg", "rec again\nexec self\n"));
		ASSERT_TRUE(WriteTextFile(m_Game / "cfg/sub/inner.txt", "rec inner\n"));
		m_pHost = new CEngineHost(m_Game.Path().c_str());
		GetCVarIF()->RegisterConCommandBase(&rec);
		GetCVarIF()->RegisterConCommandBase(&addmore);
		GetCVarIF()->RegisterConCommandBase(&test_var);
		GetCVarIF()->RegisterConCommandBase(&test_secret);
	}

	// The commands and variables outlive the host, so they are unregistered before it is deleted.
	void TearDown() override
	{
		GetCVarIF()->UnregisterConCommandBase(&rec);
		GetCVarIF()->UnregisterConCommandBase(&addmore);
		GetCVarIF()->UnregisterConCommandBase(&test_var);
		GetCVarIF()->UnregisterConCommandBase(&test_secret);
		delete m_pHost;
	}

	// No frame ends here, so what a wait holds back stays in the buffer after this returns.
	void Run(const char *text)
	{
		Console().AddText(text);
		Console().Execute();
	}

	CHostConsole &Console() { return m_pHost->GetConsole(); }

	CTempDir m_Game;
	CEngineHost *m_pHost = nullptr;
};
} // namespace

TEST(CommandArgs, SplitsWordsWithQuotesAndKeepsTheArgumentText)
{
	// args is the raw text after the first word, with outer blanks trimmed and quotes kept. Quotes
	// split a word too: ab"cd ef"gh makes ab, cd ef and gh. A quote without its partner runs to
	// the end of the command.
	struct Case
	{
		const char *command;
		std::vector<std::string> words;
		const char *args;
	} cases[] = {
		{"", {}, ""},
		{"   \t ", {}, ""},
		{"name", {"name"}, ""},
		{"  name  a\tb  ", {"name", "a", "b"}, "a\tb"},
		{"say \"hello there\" you", {"say", "hello there", "you"}, "\"hello there\" you"},
		{"\"quoted name\" x", {"quoted name", "x"}, "x"},
		{"echo \"\" end", {"echo", "", "end"}, "\"\" end"},
		{"echo ab\"cd ef\"gh", {"echo", "ab", "cd ef", "gh"}, "ab\"cd ef\"gh"},
		{"echo \"unterminated text", {"echo", "unterminated text"}, "\"unterminated text"},
	};
	CCommandArgs args;
	for (const Case &c : cases)
	{
		ASSERT_TRUE(args.Tokenize(c.command)) << c.command;
		std::vector<std::string> words;
		for (int i = 0; i < args.ArgC(); ++i)
			words.push_back(args.Arg(i));
		EXPECT_EQ(words, c.words) << c.command;
		EXPECT_STREQ(args.ArgS(), c.args) << c.command;
	}
	EXPECT_STREQ(args.Arg(-1), "");
	EXPECT_STREQ(args.Arg(args.ArgC()), "");
}

TEST(CommandArgs, RefusesTooManyWordsAndTooLongCommands)
{
	CCommandArgs args;
	std::string words;
	for (int i = 0; i < CCommandArgs::COMMAND_MAX_ARGC; ++i)
		words += "w ";
	EXPECT_TRUE(args.Tokenize(words.c_str()));
	EXPECT_EQ(args.ArgC(), CCommandArgs::COMMAND_MAX_ARGC);
	words += "w";
	EXPECT_FALSE(args.Tokenize(words.c_str()));
	// A refused command leaves no words at all, rather than the ones that fitted.
	EXPECT_EQ(args.ArgC(), 0);

	EXPECT_TRUE(args.Tokenize(std::string(CCommandArgs::COMMAND_MAX_LENGTH, 'x').c_str()));
	EXPECT_FALSE(args.Tokenize(std::string(CCommandArgs::COMMAND_MAX_LENGTH + 1, 'x').c_str()));
}

TEST_F(HostConsole, BufferSplitsCommandsAtSemicolonsAndLineEndsOutsideQuotes)
{
	// A semicolon inside quotes does not split, a comment swallows the rest of its line with the
	// semicolon in it, empty commands vanish, and the last command needs no line end.
	Run("rec a;rec \"b;c\" d\nrec e // comment; rec hidden\n;;  ;rec f\"g h\";rec last");
	EXPECT_EQ(g_Runs, (std::vector<std::string>{
		"rec|a  args=a",
		"rec|b;c|d  args=\"b;c\" d",
		"rec|e  args=e",
		"rec|f|g h  args=f\"g h\"",
		"rec|last  args=last",
	}));
	EXPECT_EQ(Console().GetBufferedSize(), 0);
	EXPECT_EQ(m_pHost->GetEngineServer().Cmd_Argc(), 0) << "no words outside a command";
	EXPECT_STREQ(m_pHost->GetEngineServer().Cmd_Argv(0), "");
}

TEST_F(HostConsole, CommandsAddedWhileRunningRunInTheSameExecute)
{
	Run("addmore\nrec first\n");
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"addmore", "rec|first  args=first", "rec|added|later  args=added later"}));
}

TEST_F(HostConsole, TypedTextRunsBeforeTheRestOfAWaitingScriptInItsOwnOrder)
{
	Run("rec a; wait 2; rec b\n");
	Console().AddTypedText("rec typed1\n");
	Console().AddTypedText("rec typed2\n");
	Console().Execute();
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|a  args=a"})) << "the wait holds typed text too";
	Console().EndFrame();
	Console().EndFrame();
	Console().Execute();
	// The typed texts go before the held rec b, yet typed1 stays before typed2: a new typed text
	// goes behind the earlier ones, not to the very front.
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|a  args=a", "rec|typed1  args=typed1", "rec|typed2  args=typed2",
						  "rec|b  args=b"}));
}

TEST_F(HostConsole, VariablesAreSetAndShownAndUnknownCommandsReported)
{
	CSpewCapture spew;
	Run("test_var 5\n");
	EXPECT_STREQ(test_var.GetString(), "5");
	Run("TEST_VAR \"two words\"\n");
	EXPECT_STREQ(test_var.GetString(), "two words");
	Run("test_var three more words\n");
	EXPECT_STREQ(test_var.GetString(), "three more words");
	Run("test_var\nno_such_command 1\n");
	// Setting a variable prints nothing; only the bare name and the unknown command of the last
	// Run leave text.
	EXPECT_EQ(spew.Text(), "\"test_var\" = \"three more words\"\nUnknown command \"no_such_command\"\n");
}

TEST_F(HostConsole, ProtectedVariablesAreSetButNeverShown)
{
	CSpewCapture spew;
	// The set in the middle prints nothing, so only the two requests to show the variable are
	// answered, without its value.
	Run("test_secret\ntest_secret s3cr3tKy\ntest_secret\n");
	EXPECT_STREQ(test_secret.GetString(), "s3cr3tKy");
	EXPECT_EQ(spew.Text(), "\"test_secret\" is protected\n\"test_secret\" is protected\n");
}

TEST_F(HostConsole, OverlongCommandsAreSkippedAndTheRestRuns)
{
	CSpewCapture spew;
	Run(("rec " + std::string(CCommandArgs::COMMAND_MAX_LENGTH, 'x') + ";rec ok\n").c_str());
	std::string many = "rec";
	// rec and 64 further words make 65, one over the limit, in far fewer than 1024 characters, so
	// the word count alone refuses the command.
	for (int i = 0; i < CCommandArgs::COMMAND_MAX_ARGC; ++i)
		many += " w";
	Run((many + "\nrec ok2\n").c_str());
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|ok  args=ok", "rec|ok2  args=ok2"}));
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Command longer than 1024 characters skipped\n"
									   "Command with more than 64 words skipped\n");
}

TEST_F(HostConsole, BufferOverflowDropsTheWholeText)
{
	CSpewCapture spew;
	Console().AddText("rec kept\n");
	// As long as the whole buffer, which already holds rec kept, so it cannot fit. Nothing of it
	// is taken, and the text added before stays.
	const std::string huge(CHostConsole::COMMAND_BUFFER_SIZE, ';');
	Console().AddText(huge.c_str());
	Console().Execute();
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|kept  args=kept"}));
	EXPECT_EQ(spew.Text(SPEW_WARNING), "Command buffer overflow: 262144 characters dropped\n");
}

TEST_F(HostConsole, ExecRunsScriptsFromCfgInOrderAndNested)
{
	// A script's commands run in place of its exec: all of test.cfg comes before rec after. A name
	// without an extension gets .cfg, while sub/inner.txt is used as given.
	Run("exec outer\nrec end\n");
	EXPECT_EQ(g_Runs, (std::vector<std::string>{
		"rec|outer  args=outer",
		"rec|one  args=one",
		"rec|two words  args=\"two words\"",
		"rec|three  args=three",
		"rec|after  args=after",
		"rec|end  args=end",
	}));
	EXPECT_STREQ(test_var.GetString(), "from_script");

	g_Runs.clear();
	Run("exec sub/inner.txt\n");
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|inner  args=inner"}));
	EXPECT_TRUE(Console().ExecScript("test.cfg"));
}

TEST_F(HostConsole, ExecReportsMissingEscapingAndEndlesslyNestedScripts)
{
	CSpewCapture spew;
	Run("exec missing\n");
	// exec puts cfg/ before the name and .cfg behind it ahead of the path check, as the refusal
	// shows. That check and exec each print a warning.
	Run("exec ../../etc/passwd\n");
	EXPECT_EQ(spew.Text(SPEW_WARNING), "exec: couldn't exec missing\n"
									   "Refused file name \"cfg/../../etc/passwd.cfg\": it leads outside the search paths\n"
									   "exec: couldn't exec ../../etc/passwd\n");
	spew.Clear();
	Run("exec\n");
	EXPECT_EQ(spew.Text(), "exec <filename>: runs the commands of a script file in cfg/\n");

	spew.Clear();
	g_Runs.clear();
	// self.cfg records one run and then runs itself, so the number of runs equals the depth
	// reached. The exec beyond the limit warns once and is not run.
	Run("exec self\n");
	EXPECT_EQ(static_cast<int>(g_Runs.size()), CHostConsole::MAX_EXEC_DEPTH);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "exec self: scripts nested too deeply\n");
}

TEST(HostConsoleCommandLine, PlusParametersBecomeConsoleCommands)
{
	// A plus sign starts a command that takes the words up to the next option; -5 and -.5 are
	// numbers and stay arguments. Words that are empty or contain blanks, semicolons or // get
	// quotes. A quote mark or line break cannot be written that way, so the whole command is
	// dropped with a warning and the others remain.
	struct Case
	{
		std::vector<const char *> argv;
		const char *text;
		const char *warning;
	} cases[] = {
		{{"zyrhost"}, "", ""},
		{{"zyrhost", "-game", "g", "+exec", "a", "-dedicated", "+sv_cheats", "1"}, "exec a\nsv_cheats 1\n", ""},
		{{"zyrhost", "+say", "hello there", "x;y", "", "-5", "-.5"}, "say \"hello there\" \"x;y\" \"\" -5 -.5\n", ""},
		{{"zyrhost", "+", "+map", "a//b", "-tickrate", "66"}, "map \"a//b\"\n", ""},
		{{"zyrhost", "+say", "a\"b", "+rec", "ok"}, "rec ok\n",
			"Command line command \"+say\" skipped: it cannot be written as console text\n"},
		{{"zyrhost", "+say", "line\nbreak"}, "",
			"Command line command \"+say\" skipped: it cannot be written as console text\n"},
		{{"zyrhost", "+bad;name", "x"}, "",
			"Command line command \"+bad;name\" skipped: it cannot be written as console text\n"},
	};
	for (const Case &c : cases)
	{
		CommandLine_Tier0()->CreateCmdLine(static_cast<int>(c.argv.size()), c.argv.data());
		CSpewCapture spew;
		EXPECT_EQ(CHostConsole::CommandLineCommands(CommandLine_Tier0()), c.text) << c.argv.size();
		EXPECT_EQ(spew.Text(SPEW_WARNING), c.warning);
	}
	// The command line is shared by the whole process, so it is emptied again for the tests that
	// follow.
	CommandLine_Tier0()->CreateCmdLine("");
}

// A listen host holds the command line's commands after "+map" back: the
// text splits after the first command of that name, whatever its case, and
// never at a command that only begins with the name.
TEST(HostConsoleCommandLine, TextSplitsAfterTheFirstCommandOfAName)
{
	struct Case
	{
		const char *text;
		const char *before;
		const char *after;
	} cases[] = {
		{"developer 1\nmap test_room\ncc_emit x\nwait 5\n", "developer 1\nmap test_room\n", "cc_emit x\nwait 5\n"},
		{"maps\nmap_background a\n  MAP b\nmap c\nquit\n", "maps\nmap_background a\n  MAP b\n", "map c\nquit\n"},
		{"exec a\nmap test_room\n", "exec a\nmap test_room\n", ""},
		{"map\nx\n", "map\n", "x\n"},
		{"say map\nquit\n", "say map\nquit\n", ""},
		{"", "", ""},
	};
	for (const Case &c : cases)
	{
		std::string text = c.text;
		// The split cuts text in place, so that it ends with the matching command's line, and
		// returns the rest; both halves are checked. Without a match everything stays in text and
		// the result is empty.
		EXPECT_EQ(CHostConsole::SplitAfterCommand(text, "map"), c.after) << c.text;
		EXPECT_EQ(text, c.before) << c.text;
	}
}

TEST_F(HostConsole, WaitLeavesTheRestOfTheBufferForLaterFramesAndQuitDropsIt)
{
	ASSERT_TRUE(WriteTextFile(m_Game / "cfg/waits.cfg", "rec s1\nwait\nrec s2\n"));
	CSpewCapture spew;
	Run("rec a; wait 2; rec b\naddmore\nwait\nrec c");
	EXPECT_EQ(g_Runs, std::vector<std::string>{"rec|a  args=a"});
	EXPECT_TRUE(Console().IsWaiting());
	Console().Execute();
	EXPECT_EQ(g_Runs.size(), 1u) << "nothing runs while waiting";
	Console().EndFrame();
	Console().Execute();
	EXPECT_EQ(g_Runs.size(), 1u);
	Console().EndFrame();
	// The second EndFrame brought the wait of 2 to its end. This Execute runs rec b and addmore
	// and stops at the single wait, with rec c and the added text still held.
	Console().Execute();
	// Text a command adds runs after what the wait held back.
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|a  args=a", "rec|b  args=b", "addmore"}));
	Console().EndFrame();
	Console().Execute();
	EXPECT_EQ(g_Runs.back(), "rec|added|later  args=added later");
	EXPECT_EQ(g_Runs[g_Runs.size() - 2], "rec|c  args=c");
	EXPECT_FALSE(Console().IsWaiting());

	// A script run from the buffer waits too: the rest of the inner script,
	// then of the outer one, then of the buffer; bad counts change nothing.
	g_Runs.clear();
	ASSERT_TRUE(WriteTextFile(m_Game / "cfg/outer.cfg", "rec o1\nexec waits\nrec o2"));
	Run("exec outer; rec after\nwait 0\nwait x\nwait 1000001\nwait 1 2\nrec end");
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|o1  args=o1", "rec|s1  args=s1"}));
	EXPECT_TRUE(Console().IsWaiting());
	Console().EndFrame();
	Console().Execute();
	// One EndFrame is enough for the whole rest: none of the four waits with bad counts holds
	// anything, or rec end would be missing.
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|o1  args=o1", "rec|s1  args=s1", "rec|s2  args=s2",
						  "rec|o2  args=o2", "rec|after  args=after", "rec|end  args=end"}));
	EXPECT_FALSE(Console().IsWaiting());
	EXPECT_EQ(spew.Text(SPEW_WARNING), "");

	// A script run at once, outside the buffer, reports its wait and runs on.
	g_Runs.clear();
	EXPECT_TRUE(Console().ExecScript("waits"));
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|s1  args=s1", "rec|s2  args=s2"}));
	EXPECT_EQ(spew.Text(SPEW_WARNING), "wait: only commands of the command buffer can wait\n");
	EXPECT_FALSE(Console().IsWaiting());

	// quit stops the running batch, scripts included, and drops the buffer.
	g_Runs.clear();
	ASSERT_TRUE(WriteTextFile(m_Game / "cfg/quits.cfg", "rec q1\nquit\nrec q2\n"));
	Console().AddText("rec before; exec quits; rec after\n");
	Console().AddText("rec queued\n");
	// rec q2, the rest of the first text and the separately added rec queued are all dropped.
	Console().Execute();
	EXPECT_TRUE(Console().IsQuitRequested());
	EXPECT_EQ(g_Runs, (std::vector<std::string>{"rec|before  args=before", "rec|q1  args=q1"}));
	EXPECT_EQ(Console().GetBufferedSize(), 0);
}
