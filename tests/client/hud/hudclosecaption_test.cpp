// The close-caption display: captions from tokens, sentences, commentary and
// the "CloseCaption" message to items, repeats, tags, the switch and the
// lock, the console commands and the cut-off lengths.
#include "client/hud/hudclosecaption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/hlclient.h"
#include "convarscope.h"
#include "game_shared/core/usermessages.h"
#include "hud/captiontest.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"
#include "tier1/convar.h"

// The tests change these through CVarScope and rely on the earlier value coming back when the
// scope ends: one of them needs captions to be off again after an inner block.
extern ConVar closecaption;
extern ConVar cc_subtitles;
extern ConVar cc_captiontrace;
extern ConVar cc_sentencecaptionnorepeat;

namespace
{
class CloseCaptionTest : public CaptionTest
{
protected:
	void SetUp() override
	{
		CaptionTest::SetUp();
		// Most entries lead to a path of their own: a tag for delay, effect, length or repeat, a
		// "_male" twin for the message's flag, and the "-->" and "!!!" beginnings that mark an
		// item as not valid.
		WriteCaptions({
			{"Plain", "Just words"},
			{"Delayed", "Hello<delay:2>World"},
			{"Effect", "<sfx>Bang"},
			{"Long", "<len:7>Long one"},
			{"NoRepeat", "<norepeat:5>Not again"},
			{"Tok1", "first"},
			{"Tok2", "second"},
			{"Greet", "Hi"},
			{"Greet_male", "Hi, sir"},
			{"Missing", "--> no text yet"},
			{"Warning", "!!! odd"},
		});
	}
	// Queues a token and runs frames until its block has been read and the
	// caption processed.
	void Show(CHudCloseCaption *element, const char *token, float duration = 1.0f, bool direct = false)
	{
		element->QueueCaptionToken(token, duration, false, direct);
		Process(element);
	}
	// The block reads complete and the display ticks at the current time.
	void Process(CHudCloseCaption *element)
	{
		// Two rounds, so that a read which the first tick starts can still be completed and its
		// caption handled by the second. The tick counter doesn't move here, so both rounds count
		// as the same tick for the repeat check.
		for (int i = 0; i < 2; ++i)
		{
			m_Files.CompleteAsyncReads();
			element->HandleTick();
		}
	}
	static std::u16string Text(const CaptionItem *item) { return item->m_szText; }
	// The arguments come from m_Engine.m_Args, which the caller has to set first when the command
	// reads them.
	static void RunCommand(const char *name)
	{
		for (ConCommandBase *walk = ConCommandBase::GetRegistrationListHead(); walk; walk = walk->GetNext())
		{
			if (strcmp(walk->GetCommandName(), name) == 0)
				static_cast<ConCommand *>(walk)->Run();
		}
	}
};

TEST_F(CloseCaptionTest, TagsAndTokenListsGiveTheirItemsTimes)
{
	// Frames of no length: the times are what the captions gave.
	m_Globals.m_flFrameTime = 0.0f;
	struct Item
	{
		std::u16string text;
		float preDisplay, timeToLive;
	};
	// A token queued for 1 second lives 2, as 1 second of linger is added. A delay moves only the
	// start of what follows, so "World" waits 0.25 + 2 = 2.25. The length tag replaces the
	// duration and gets no linger: 7, not 8. An effect starts at once, and with subtitles only it
	// gives no item. The sentence gives 3 x 0.75 + 1 = 3.25.
	struct Case
	{
		const char *queued;
		bool sentence;
		bool subtitles;
		std::vector<Item> items;
	} cases[] = {
		{"Delayed", false, false, {{u"Hello", 0.25f, 2.0f}, {u"World", 2.25f, 2.0f}}},
		{"Effect", false, false, {{u"<sfx>Bang", 0.0f, 2.0f}}},
		{"Effect", false, true, {}},
		{"Long", false, false, {{u"<len:7>Long one", 0.25f, 7.0f}}},
		// A sentence's name and two tokens: (2 + 1) x 0.75 s, and the linger time.
		{"SENTENCE_A Tok1 Tok2", true, false, {{u"first second", 0.25f, 3.25f}}},
	};
	CVarScope captions(closecaption, "1");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.queued);
		CVarScope subtitles(cc_subtitles, c.subtitles ? "1" : "0");
		auto *element = MakeElement();
		if (c.sentence)
			element->QueueSentenceCaption(c.queued);
		else
			element->QueueCaptionToken(c.queued, 1.0f, false, false);
		Process(element);
		ASSERT_EQ(element->Items().Count(), static_cast<int>(c.items.size()));
		for (size_t i = 0; i < c.items.size(); ++i)
		{
			const CaptionItem *item = element->Items()[static_cast<int>(i)];
			EXPECT_EQ(Text(item), c.items[i].text);
			EXPECT_FLOAT_EQ(item->m_flPreDisplayTime, c.items[i].preDisplay);
			EXPECT_FLOAT_EQ(item->m_flTimeToLive, c.items[i].timeToLive);
		}
		// Deletion is only queued, so a frame is run to carry it out before the next case makes
		// its own element.
		element->QueueForDeletion();
		RunFrame();
	}
}

TEST_F(CloseCaptionTest, TheSameCaptionShowsOnceATick)
{
	CVarScope captions(closecaption, "1");
	auto *element = MakeElement();
	Show(element, "Plain");
	ASSERT_EQ(element->Items().Count(), 1);
	// Twice in one tick: once.
	element->QueueCaptionToken("Plain", 1.0f, false, false);
	element->QueueCaptionToken("Plain", 1.0f, false, false);
	// The repeat check goes by this counter, so it is moved by hand. Both entries are then handled
	// in the one tick that follows, and the count goes from 1 to 2. No read has to be completed,
	// since the first Show already brought the block in.
	++m_Globals.m_nTickCount;
	element->HandleTick();
	EXPECT_EQ(element->Items().Count(), 2);
	// In the next tick again.
	element->QueueCaptionToken("Plain", 1.0f, false, false);
	++m_Globals.m_nTickCount;
	element->HandleTick();
	EXPECT_EQ(element->Items().Count(), 3);
}

TEST_F(CloseCaptionTest, ANoRepeatTagKeepsTheCaptionAwayForItsSeconds)
{
	CVarScope captions(closecaption, "1");
	auto *element = MakeElement();
	// The tag asks for 5 seconds. The caption shows at 10, is refused at 14 and shows again at
	// 15.1, which is 5.1 seconds after the first. The refusal at 14 therefore doesn't start the
	// wait again, or the next showing would have to wait until 19.
	const struct
	{
		float time;
		bool shown;
	} steps[] = {{10.0f, true}, {14.0f, false}, {15.1f, true}};
	int expected = 0;
	for (const auto &step : steps)
	{
		m_Globals.m_flCurTime = step.time;
		++m_Globals.m_nTickCount;
		// The long duration keeps the earlier items alive, so the count is the number of times the
		// caption was let through.
		Show(element, "NoRepeat", 60.0f);
		expected += step.shown ? 1 : 0;
		EXPECT_EQ(element->Items().Count(), expected) << "at " << step.time;
	}
}

TEST_F(CloseCaptionTest, ASentenceRepeatsAtMostEveryItsInterval)
{
	CVarScope captions(closecaption, "1");
	CVarScope interval(cc_sentencecaptionnorepeat, "100");
	auto *element = MakeElement();
	element->QueueSentenceCaption("SENTENCE_A Tok1");
	Process(element);
	ASSERT_EQ(element->Items().Count(), 1);
	// 100 is held to 60 seconds.
	m_Globals.m_flCurTime += 59.0f;
	element->QueueSentenceCaption("SENTENCE_A Tok1");
	// The refusal comes at queueing: nothing is pending even before a tick has run. At 59 seconds
	// the sentence is still held back; at 60.5 it is taken, measured from the first showing.
	EXPECT_EQ(element->PendingCaptionCount(), 0);
	m_Globals.m_flCurTime += 1.5f;
	element->QueueSentenceCaption("SENTENCE_A Tok1");
	EXPECT_EQ(element->PendingCaptionCount(), 1);
}

TEST_F(CloseCaptionTest, TheMessageFindsItsTokenOrAsksTheServerForItsName)
{
	CVarScope captions(closecaption, "1");
	auto *element = MakeElement();
	// Writes the message as the handler reads it: 32 bits of token hash, 16 bits of duration in
	// tenths of a second and 8 bits of flags. That is 56 bits, and the length handed to the reader
	// is rounded up to whole bytes, here 7.
	auto send = [&](uint32 hash, int tenths, int flags) {
		uint8 data[16];
		CBitWriter writer(data, sizeof(data));
		writer.WriteLong(static_cast<int32>(hash));
		writer.WriteShort(tenths);
		writer.WriteByte(flags);
		CBitReader reader(data, (writer.m_iCurBit + 7) / 8);
		const int type = g_pUserMessageRegistry->FindUserMessageIndex("CloseCaption");
		ASSERT_GE(type, 0);
		EXPECT_TRUE(g_pUserMessageRegistry->DispatchUserMessage(type, reader));
	};
	// Neither hash belongs to a known token. Only the first message has flag 1 set, so only its
	// hash goes to the server, in decimal: 0x12345678 is 305419896.
	send(0x12345678u, 20, 1);
	send(0x12345679u, 20, 0);
	EXPECT_EQ(m_Engine.m_ServerCommands, std::vector<std::string>{"cc_lookup_crc 305419896\n"});

	// Bit 2: the male variant, when the localisation knows it.
	send(CaptionTokenHash("greet"), 25, 4);
	Process(element);
	ASSERT_EQ(element->Items().Count(), 1);
	EXPECT_EQ(Text(element->Items()[0]), u"Hi, sir");
	// 25 tenths are 2.5 seconds, plus 1 second of linger. The initial life span is compared
	// because ticks may already have used up some of the time to live.
	EXPECT_FLOAT_EQ(element->Items()[0]->m_flInitialLifeSpan, 2.5f + 1.0f);
}

TEST_F(CloseCaptionTest, ACaptionArrivingWhileCaptionsAreOffClearsTheDisplay)
{
	// Captions turned off must not leave old captions waiting on screen for
	// the next time they are turned on.
	auto *element = MakeElement();
	{
		CVarScope captions(closecaption, "1");
		Show(element, "Plain");
		// The lock is taken here so that the end of the test can show that the clearing releases
		// it as well.
		element->LockCaptions();
		ASSERT_EQ(element->Items().Count(), 1);
	}
	// Captions are off again at this point, so this token is not kept either: the item on screen,
	// the queue and the lock all go.
	element->QueueCaptionToken("Delayed", 1.0f, false, false);
	Process(element);
	EXPECT_EQ(element->Items().Count(), 0);
	EXPECT_EQ(element->PendingCaptionCount(), 0);
	EXPECT_FALSE(element->AreCaptionsLocked());
}

TEST_F(CloseCaptionTest, CommentaryShowsWhileCaptionsAreOffAndLocksOutTheRest)
{
	auto *element = MakeElement();
	element->QueueCommentaryCaption("Plain", 1.0f, false);
	// The lock comes after the commentary was queued and before it is processed, yet its item
	// still appears: commentary passes the lock that stops the ordinary caption below.
	element->LockCaptions();
	Process(element);
	ASSERT_EQ(element->Items().Count(), 1);
	EXPECT_TRUE(element->IsVisibleState());
	{
		CVarScope captions(closecaption, "1");
		element->QueueCaptionToken("Long", 1.0f, false, false);
		Process(element);
		EXPECT_EQ(element->Items().Count(), 1) << "locked: only direct captions";
	}
	// The panel stays visible until the commentary's items have gone.
	m_Globals.m_flFrameTime = 1.0f;
	Process(element);
	Process(element);
	EXPECT_EQ(element->Items().Count(), 0);
	// One more tick runs with the list already empty before the visibility is checked.
	element->HandleTick();
	EXPECT_FALSE(element->IsVisibleState());
}

TEST_F(CloseCaptionTest, ACommentaryTextTurnsBackslashNIntoALineBreak)
{
	// The token's name holds a real line break.
	WriteCaptions({{"Two\nlines", "ok"}});
	auto *element = MakeElement();
	// The doubled backslash passes the two characters backslash and n. The text is found only if
	// they become a line break before the token is looked up.
	element->QueueCommentaryCaption("Two\\nlines", 1.0f, false);
	Process(element);
	ASSERT_EQ(element->Items().Count(), 1);
	EXPECT_EQ(Text(element->Items()[0]), u"ok");
}

TEST_F(CloseCaptionTest, MissingAndOddTextsFollowTheTraceSetting)
{
	CVarScope captions(closecaption, "1");
	// For a text beginning with "-->", setting 0 drops it silently, 1 drops it and prints a line,
	// and 2 shows it as an item marked not valid without printing.
	struct Case
	{
		const char *trace;
		int items;
		bool printed;
	} cases[] = {{"0", 0, false}, {"1", 0, true}, {"2", 1, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.trace);
		CVarScope trace(cc_captiontrace, c.trace);
		auto *element = MakeElement();
		CSpewCapture spew;
		Show(element, "Missing");
		EXPECT_EQ(element->Items().Count(), c.items);
		EXPECT_EQ(spew.Contains("Missing caption for 'Missing'\n"), c.printed);
		if (c.items)
		{
			EXPECT_FALSE(element->Items()[0]->m_bValid);
		}
		element->QueueForDeletion();
		RunFrame();
	}
	// The loop's trace setting has ended here. A "!!!" text is shown under the setting's own
	// value, and is still marked not valid.
	auto *element = MakeElement();
	Show(element, "Warning");
	ASSERT_EQ(element->Items().Count(), 1);
	EXPECT_FALSE(element->Items()[0]->m_bValid);
}

// The caption file is built by hand with two blocks of 8192 bytes. "Half" opens the second block
// with 1500 characters and a terminator of two bytes each, so "Tok1" follows at byte 3002.
TEST_F(CloseCaptionTest, TextsWordsAndTagsAreCutInsideTheirBuffers)
{
	CVarScope captions(closecaption, "1");
	// A text of 3000 characters, and two tokens of 1500 joined.
	WriteFile("resource/closecaption_english.dat",
		RawCaptionFile({{"Huge", std::u16string(3000, u'x'), 0, 0}, {"Half", std::u16string(1500, u'h'), 1, 0},
						   {"Tok1", u"first", 1, 3002}},
			8192, 2));
	auto *element = MakeElement();
	Show(element, "Huge");
	ASSERT_EQ(element->Items().Count(), 1);
	EXPECT_EQ(Text(element->Items()[0]).size(), static_cast<size_t>(CAPTION_TEXT_LENGTH));
	element->QueueSentenceCaption("SENTENCE_C Half Half");
	Process(element);
	ASSERT_EQ(element->Items().Count(), 2);
	// The cut applies to the joined text: 1500 + 1 + 546 = 2047 characters, so the second token
	// loses its end.
	EXPECT_EQ(Text(element->Items()[1]), std::u16string(1500, u'h') + u" " + std::u16string(546, u'h'));

	// A token list's word past 511 characters is cut (and not known).
	const std::string longWord = "SENTENCE_B " + std::string(600, 'w') + " Tok1";
	element->QueueCaption(longWord.c_str(), true, 0.0f, false, false);
	Process(element);
	EXPECT_EQ(Text(element->Items().Tail()), u"first");

	// A tag's name and value past 255 characters are cut; the walk goes on
	// after the tag.
	std::u16string text = u"<norepeat:" + std::u16string(300, u'9') + u">after";
	// The buffers have one place more than the longest value, for the terminator; the size passed
	// along counts it.
	wchar value[CAPTION_TAG_LENGTH + 1];
	EXPECT_TRUE(FindCaptionTag(text.c_str(), "norepeat", value, CAPTION_TAG_LENGTH + 1));
	EXPECT_EQ(std::u16string(value), std::u16string(CAPTION_TAG_LENGTH, u'9'));
	wchar name[CAPTION_TAG_LENGTH + 1];
	const std::u16string longName = u"<" + std::u16string(300, u'n') + u">";
	const wchar *end = ParseCaptionTag(longName.c_str(), name, CAPTION_TAG_LENGTH + 1, value, CAPTION_TAG_LENGTH + 1);
	EXPECT_EQ(std::u16string(name).size(), static_cast<size_t>(CAPTION_TAG_LENGTH));
	// The returned pointer stands on the closing bracket, not after it, even when the name was too
	// long for its buffer.
	EXPECT_EQ(*end, u'>');
	// A tag the text's end cuts off ends the walk.
	EXPECT_FALSE(FindCaptionTag(u"<len:3", "sfx"));
	EXPECT_TRUE(FindCaptionTag(u"<len:3", "len", value, CAPTION_TAG_LENGTH + 1));
	EXPECT_EQ(std::u16string(value), u"3");
}

TEST_F(CloseCaptionTest, RandomCaptionsComeFromTheFilesAndWithoutThemNothingHappens)
{
	CVarScope captions(closecaption, "1");
	auto *element = MakeElement();
	m_Engine.m_Args = {"cc_random", "3"};
	RunCommand("cc_random");
	// Which captions are picked is left to chance, so only their number is checked.
	EXPECT_EQ(element->PendingCaptionCount(), 3);
	Process(element);
	EXPECT_EQ(element->PendingCaptionCount(), 0);

	// No such file was written, so the element is left without captions to pick from.
	element->LoadCaptionFiles("resource/closecaption_none.dat");
	m_Engine.m_Args = {"cc_random"};
	RunCommand("cc_random");
	EXPECT_EQ(element->PendingCaptionCount(), 0);
}

TEST_F(CloseCaptionTest, EmitWantsOneTokenAndCompletesTheLocalisationsNames)
{
	CVarScope captions(closecaption, "1");
	auto *element = MakeElement();
	CSpewCapture spew;
	m_Engine.m_Args = {"cc_emit"};
	RunCommand("cc_emit");
	EXPECT_EQ(spew.Text(), "usage:  cc_emit tokenname\n");
	m_Engine.m_Args = {"cc_emit", "Plain"};
	RunCommand("cc_emit");
	Process(element);
	ASSERT_EQ(element->Items().Count(), 1);
	// The command gives a caption 5 seconds of its own, to which the linger second is added.
	EXPECT_FLOAT_EQ(element->Items()[0]->m_flInitialLifeSpan, 5.0f + 1.0f);

	ConCommand *emit = nullptr;
	for (ConCommandBase *walk = ConCommandBase::GetRegistrationListHead(); walk; walk = walk->GetNext())
	{
		if (strcmp(walk->GetCommandName(), "cc_emit") == 0)
			emit = static_cast<ConCommand *>(walk);
	}
	ASSERT_NE(emit, nullptr);
	char completions[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	const int count = emit->CompleteArguments("cc_emit tok", completions);
	// The whole list is compared, so the order counts and no other name may be offered. The
	// lower-case "tok" still finds the names in their own spelling.
	std::vector<std::string> offered(completions, completions + count);
	EXPECT_EQ(offered, (std::vector<std::string>{"cc_emit Tok1", "cc_emit Tok2"}));
}
TEST_F(CloseCaptionTest, TheClientEntryHandsOnSentencesAndTokensOnlyWhileCaptionsAreOn)
{
	auto *element = MakeElement();
	m_Engine.m_SentenceTexts = {{3, "SENTENCE_A Tok1 Tok2"}};
	HLClient()->ShowSentenceCaption(3);
	HLClient()->ShowCaption("Plain", 2.0f);
	EXPECT_EQ(element->PendingCaptionCount(), 0);
	// The same calls are made before and after this line, so only the setting explains the
	// difference. Afterwards sentence 3 and the token are pending, while sentence 4 has no text
	// and adds nothing.
	CVarScope captions(closecaption, "1");
	HLClient()->ShowSentenceCaption(3);
	HLClient()->ShowSentenceCaption(4); // the engine has no such sentence
	HLClient()->ShowCaption("Plain", 2.0f);
	EXPECT_EQ(element->PendingCaptionCount(), 2);
	Process(element);
	ASSERT_EQ(element->Items().Count(), 2);
	EXPECT_EQ(Text(element->Items()[0]), u"first second");
	EXPECT_EQ(Text(element->Items()[1]), u"Just words");
}
} // namespace
