/*
 * Exercises tier0 through its public functions: spew and fatal errors, clock, command line,
 * processor record, allocator, text conversion, modules and windows. Much of this state belongs to
 * the whole process, so tests that replace the clock, the processor record or a registration reset
 * it before they end. An early return from a failed ASSERT would skip such a reset. Spew is
 * observed through CSpewCapture, which unhooks itself at the end of its scope.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "spewcapture.h"
#include "tier0/cpuinfo.h"
#include "tier0/icommandline.h"
#include "tier0/memalloc.h"
#include "tier0/platform.h"
#include "tier0/sys.h"

TEST(Tier0Spew, CapturesTypesAndDeveloperLevels)
{
	CSpewCapture capture;
	Msg("a %d\n", 1);
	Warning("b\n");
	DevMsg("c\n");
	DevMsg(2, "d\n");
	DevWarning("e\n");
	// An ASSERT, because Entries()[3] below would read out of range with fewer entries.
	ASSERT_EQ(capture.Entries().size(), 5u);
	EXPECT_EQ(capture.Text(), "a 1\nb\nc\nd\ne\n");
	// DevWarning shares its type with Warning, so "e" appears both here and in the developer text;
	// only the level tells the two apart.
	EXPECT_EQ(capture.Text(SPEW_WARNING), "b\ne\n");
	EXPECT_EQ(capture.DevText(), "c\nd\ne\n");
	EXPECT_EQ(capture.Entries()[3].level, 2);
}

// A capture started inside another takes the texts while it lives (handing
// them on only with echo); the outer one records again once it ends.
TEST(Tier0Spew, NestedCapturesRecordInTheInnermostAndEchoOutward)
{
	CSpewCapture outer;
	Msg("1\n");
	{
		CSpewCapture quiet;
		Msg("2\n");
		{
			// Text "3" is recorded here and echoed to quiet, which has no echo and stops it. That
			// is why outer ends with only "1" and "4".
			CSpewCapture echoing(true);
			Msg("3\n");
			EXPECT_EQ(echoing.Text(), "3\n");
		}
		EXPECT_EQ(quiet.Text(), "2\n3\n");
	}
	Msg("4\n");
	EXPECT_EQ(outer.Text(), "1\n4\n");
}

TEST(Tier0Spew, DefaultFunctionHidesDeveloperMessagesAboveTheLevel)
{
	testing::internal::CaptureStdout();
	// At level 1 a level-1 message passes and a level-2 one doesn't. Back at level 0 even level 1
	// is dropped, while plain Msg still prints.
	SetDeveloperLevel(1);
	DevMsg(1, "shown\n");
	DevMsg(2, "hidden\n");
	SetDeveloperLevel(0);
	DevMsg(1, "hidden too\n");
	Msg("plain\n");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\nplain\n");
}

TEST(Tier0Error, HandlerReceivesTextAndDefaultExits)
{
	EXPECT_FATAL_ERROR(Error("bad %s\n", "thing"), "bad thing\n");
	// EXPECT_EXIT runs the statement in a child process, so the exit doesn't end the test run. The
	// trap of the line above is already gone, so the default handler acts; "fatal" is matched
	// against the child's stderr.
	EXPECT_EXIT(Error("fatal\n"), testing::ExitedWithCode(1), "fatal");
}

TEST(Tier0Clock, HostCanDriveTheClock)
{
	double t0 = Plat_FloatTime();
	EXPECT_GE(t0, 0.0);
	Plat_SetFixedTime(12.5);
	EXPECT_EQ(Plat_FloatTime(), 12.5);
	// The same fixed time in milliseconds: 12.5 s * 1000 = 12500.
	EXPECT_EQ(Plat_MSTime(), 12500u);
	// A null clock ends the fixed time; the reading is then again no earlier than t0, taken at the
	// start.
	Plat_SetClock(nullptr);
	EXPECT_GE(Plat_FloatTime(), t0);
}

TEST(Tier0CommandLine, ParametersAndValues)
{
	ICommandLine *cl = CommandLine_Tier0();
	cl->CreateCmdLine("zyrhost -game \"my game\" -tickrate 66 +map test -allowdebug");
	const char *value = nullptr;
	// The lookup ignores case and returns the parameter as spelled on the command line, not as
	// asked for.
	EXPECT_STREQ(cl->CheckParm("-GAME", &value), "-game");
	EXPECT_STREQ(value, "my game");
	// The type of the default picks the overload: 0 reads an integer, 0.0f a float.
	EXPECT_EQ(cl->ParmValue("-tickrate", 0), 66);
	EXPECT_FLOAT_EQ(cl->ParmValue("-tickrate", 0.0f), 66.0f);
	EXPECT_NE(cl->CheckParm("-allowdebug", &value), nullptr);
	// value still held "my game" from the first lookup, so this shows that a parameter without a
	// value resets it to null.
	EXPECT_EQ(value, nullptr);
	EXPECT_EQ(cl->CheckParm("-missing"), nullptr);
	EXPECT_STREQ(cl->ParmValue("+map", "none"), "test");
	cl->RemoveParm("-tickrate");
	// Index 0 is the program name, so 0 can stand for "not found".
	EXPECT_EQ(cl->FindParm("-tickrate"), 0);
	// The value 66 went along with its parameter, and the value containing a space is quoted
	// again.
	EXPECT_STREQ(cl->GetCmdLine(), "zyrhost -game \"my game\" +map test -allowdebug");
	cl->CreateCmdLine("");
}

TEST(Tier0CPU, OverrideReplacesTheRecord)
{
	const CPUInformation &real = GetCPUInformation();
	EXPECT_EQ(real.m_Size, static_cast<int>(sizeof(CPUInformation)));
	EXPECT_TRUE(real.m_nFeatures & CPU_FEATURE_SSE2); // every x86-64 processor has it
	CPUInformation fake = real;
	fake.m_nFeatures = CPU_FEATURE_MMX;
	SetCPUInformationOverride(&fake);
	EXPECT_EQ(GetCPUInformation().m_nFeatures, CPU_FEATURE_MMX);
	SetCPUInformationOverride(nullptr);
	EXPECT_EQ(GetCPUInformation().m_nFeatures, real.m_nFeatures);
}

TEST(Tier0MemAlloc, CountsLiveBlocks)
{
	// Other blocks may be live already, so the counts are compared with this one rather than with
	// zero.
	int64 before = g_pMemAlloc->LiveBlocks();
	void *p = g_pMemAlloc->Alloc(10);
	// Realloc may move the block, so p must take the result. Moved or not, it still counts as one
	// live block.
	p = g_pMemAlloc->Realloc(p, 1000);
	EXPECT_GE(g_pMemAlloc->GetSize(p), 1000u);
	EXPECT_EQ(g_pMemAlloc->LiveBlocks(), before + 1);
	g_pMemAlloc->Free(p);
	EXPECT_EQ(g_pMemAlloc->LiveBlocks(), before);
}

TEST(Tier0Sys, Utf8AndWideRoundTrip)
{
	const char *text = "h\xC3\xA9llo \xF0\x9F\x98\x80"; // h, e-acute, llo, space, U+1F600
	char16_t wide[32];
	int n = Sys_Utf8ToWide(text, -1, wide, 32);
	ASSERT_EQ(n, 9); // 6 + surrogate pair + terminator
	EXPECT_EQ(wide[1], u'\u00E9');
	// U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
	// 0x200, give 0xDE00.
	EXPECT_EQ(wide[6], 0xD83D);
	EXPECT_EQ(wide[7], 0xDE00);
	// Without a buffer the call returns the size needed, terminator included.
	EXPECT_EQ(Sys_Utf8ToWide(text, -1, nullptr, 0), 9);
	EXPECT_EQ(Sys_Utf8ToWide(text, -1, wide, 4), 0); // no room

	char back[32];
	// The text has 1 + 2 + 3 + 1 + 4 = 11 bytes, so 12 with the terminator.
	EXPECT_EQ(Sys_WideToUtf8(wide, -1, back, 32), static_cast<int>(strlen(text)) + 1);
	EXPECT_STREQ(back, text);

	// Invalid bytes become U+FFFD.
	EXPECT_EQ(Sys_Utf8ToWide("\xFF", -1, wide, 32), 2);
	EXPECT_EQ(wide[0], 0xFFFD);
}

TEST(Tier0Sys, ModulesLoadByPathAndMissingOnesFail)
{
	EXPECT_EQ(Sys_LoadModule("/nonexistent/lib.so"), nullptr);
	EXPECT_NE(std::string(Sys_LastModuleError()), "");
	SysModuleHandle libm = Sys_LoadModule("libm.so.6");
	ASSERT_NE(libm, nullptr);
	EXPECT_NE(Sys_GetProcAddress(libm, "cos"), nullptr);
	EXPECT_EQ(Sys_GetProcAddress(libm, "no_such_symbol"), nullptr);
	EXPECT_NE(Sys_GetModuleHandle("libm.so.6"), nullptr);
	Sys_UnloadModule(libm);
	Sys_UnloadModule(nullptr);
	EXPECT_FALSE(Sys_IsDebuggerPresent());
	EXPECT_EQ(Sys_FindWindow("Worldcraft_ShellMessageWnd", nullptr), nullptr);
}

namespace
{
int s_nProcessProc = 0;
int ProcessProc()
{
	return ++s_nProcessProc;
}

// Passes all its arguments back to the test: the message through context, the other two as their
// sum, so 2 and 40 give 42.
intp EchoWindowProc(void *context, unsigned int msg, uintp wparam, intp lparam)
{
	*static_cast<unsigned int *>(context) = msg;
	return static_cast<intp>(wparam) + lparam;
}
} // namespace

TEST(Tier0Sys, AProcessModuleAnswersAnyPathWithItsNameAndIsNeverUnloaded)
{
	Sys_RegisterProcessModule("zyr_process_test", "Proc", reinterpret_cast<void *>(&ProcessProc));
	SysModuleHandle byPath = Sys_LoadModule("/somewhere/bin/zyr_process_test.so");
	ASSERT_NE(byPath, nullptr);
	// The bare name, a full path and the name with ".so" all lead to the same handle.
	EXPECT_EQ(Sys_LoadModule("zyr_process_test"), byPath);
	EXPECT_EQ(Sys_GetModuleHandle("zyr_process_test.so"), byPath);
	EXPECT_EQ(Sys_GetProcAddress(byPath, "Proc"), reinterpret_cast<void *>(&ProcessProc));
	EXPECT_EQ(Sys_GetProcAddress(byPath, "Other"), nullptr);
	Sys_UnloadModule(byPath);
	// The whole name has to match; sharing the registered name as a prefix is not enough.
	EXPECT_EQ(Sys_LoadModule("zyr_process_test_more.so"), nullptr);
	// Without procedures the name is a file name again.
	Sys_RegisterProcessModule("zyr_process_test", "Proc", nullptr);
	EXPECT_EQ(Sys_LoadModule("/somewhere/bin/zyr_process_test.so"), nullptr);
}

TEST(Tier0Sys, ARegisteredWindowIsFoundByClassAndTitleAndGetsItsMessages)
{
	unsigned int lastMessage = 0;
	Sys_RegisterWindow("Editor_Wnd", "Editor", EchoWindowProc, &lastMessage);
	void *window = Sys_FindWindow("Editor_Wnd", "Editor");
	ASSERT_NE(window, nullptr);
	// A null title matches any title, but a title that is given must match as well as the class.
	EXPECT_EQ(Sys_FindWindow("Editor_Wnd", nullptr), window);
	EXPECT_EQ(Sys_FindWindow("Other_Wnd", nullptr), nullptr);
	EXPECT_EQ(Sys_FindWindow("Editor_Wnd", "Other"), nullptr);
	EXPECT_EQ(Sys_SendMessage(window, 74, 2, 40), 42);
	EXPECT_EQ(lastMessage, 74u);
	EXPECT_EQ(Sys_SendMessage(nullptr, 74, 2, 40), 0);
	// Registering with a null procedure removes the window. The old handle may still be held, and
	// sending to it then returns 0 instead of reaching EchoWindowProc.
	Sys_RegisterWindow("Editor_Wnd", "Editor", nullptr, nullptr);
	EXPECT_EQ(Sys_FindWindow("Editor_Wnd", "Editor"), nullptr);
	EXPECT_EQ(Sys_SendMessage(window, 74, 2, 40), 0);
}
