// The close-caption layout and painting: runs, line breaks, colours and
// fonts, the items' fades, the box's room, and how odd texts are drawn. The
// test face makes a character half its font's height wide: 5 pixels in the
// normal caption font (10 high).
#include "client/hud/hudclosecaption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convarscope.h"
#include "hud/captiontest.h"
#include "tier1/convar.h"

extern ConVar closecaption;
extern ConVar cc_minvisibleitems;

namespace
{
class CaptionPaintTest : public CaptionTest
{
protected:
	struct Run
	{
		std::u16string text;
		int x, y, width, height;
		Color colour;
		bool operator==(const Run &other) const
		{
			return text == other.text && x == other.x && y == other.y && width == other.width &&
				   height == other.height && colour == other.colour;
		}
	};
	// The runs of a text laid out at a width.
	std::vector<Run> Layout(const std::u16string &text, int width, bool fromPlayer = false)
	{
		if (!m_pElement)
			m_pElement = MakeElement();
		CaptionItem item;
		V_CopyWide(item.m_szText, text.c_str(), sizeof(item.m_szText));
		item.m_bFromPlayer = fromPlayer;
		m_pElement->LayoutCaptionItem(width, &item);
		std::vector<Run> runs;
		for (const CaptionTextRun *run : item.m_Runs)
			runs.push_back({run->m_pText, run->m_nX, run->m_nY, run->m_nWidth, run->m_nHeight, run->m_Colour});
		EXPECT_TRUE(item.m_bSizeComputed);
		return runs;
	}
	// A ready item of a text, living the given seconds.
	CaptionItem *AddItem(CHudCloseCaption *element, const std::u16string &text, float life)
	{
		element->CreateCaptionItems(text.c_str(), life - 1.0f, "test", false, true);
		CaptionItem *item = element->Items().Tail();
		item->m_flPreDisplayTime = 0.0f;
		return item;
	}
	std::vector<CHostVGuiSurface::DrawRecord> Records(CHostVGuiSurface::RecordKind kind)
	{
		std::vector<CHostVGuiSurface::DrawRecord> out;
		for (const CHostVGuiSurface::DrawRecord &record : Journal())
		{
			if (record.m_Kind == kind)
				out.push_back(record);
		}
		return out;
	}
	CHudCloseCaption *m_pElement = nullptr;
	const Color kWhite = Color(255, 255, 255, 255);
};

TEST_F(CaptionPaintTest, LinesBreakAtTheWidthInsideAWordOrAfterItsWhiteSpace)
{
	// No white space: the word breaks before the character that overflows.
	EXPECT_EQ(Layout(u"abcdefghij", 20), (std::vector<Run>{{u"abcd", 0, 0, 20, 10, kWhite},
												   {u"efgh", 0, 10, 20, 10, kWhite}, {u"ij", 0, 20, 10, 10, kWhite}}));
	// The last word moves down; the white space is not drawn, but the first
	// line's width counts it.
	EXPECT_EQ(Layout(u"ab cd", 20), (std::vector<Run>{{u"ab", 0, 0, 15, 10, kWhite}, {u"cd", 0, 10, 10, 10, kWhite}}));
	// "cr" breaks the line.
	EXPECT_EQ(Layout(u"ab<cr>cd", 100), (std::vector<Run>{{u"ab", 0, 0, 10, 10, kWhite}, {u"cd", 0, 10, 10, 10, kWhite}}));
}

TEST_F(CaptionPaintTest, ColourTagsPushAndAnEmptyOnePopsBackToThePreviousColour)
{
	const Color red(255, 0, 0, 255), green(0, 255, 0, 255);
	EXPECT_EQ(Layout(u"<clr:255,0,0>a<clr:0,255,0>b<clr:>c", 100),
		(std::vector<Run>{{u"a", 0, 0, 5, 10, red}, {u"b", 5, 0, 5, 10, green}, {u"c", 10, 0, 5, 10, red}}));
	// After one colour an empty tag changes nothing.
	EXPECT_EQ(Layout(u"<clr:255,0,0>a<clr:>b", 100),
		(std::vector<Run>{{u"a", 0, 0, 5, 10, red}, {u"b", 5, 0, 5, 10, red}}));
	// Values out of a byte keep their low byte; a bad value changes nothing.
	EXPECT_EQ(Layout(u"<clr:256,511,0>a<clr:oops>b", 100),
		(std::vector<Run>{{u"a", 0, 0, 5, 10, Color(0, 255, 0, 255)}, {u"b", 5, 0, 5, 10, Color(0, 255, 0, 255)}}));
	// The player's colour is the first triple for the local player's captions.
	EXPECT_EQ(Layout(u"<playerclr:255,0,0:0,255,0>a", 100, true), (std::vector<Run>{{u"a", 0, 0, 5, 10, red}}));
	EXPECT_EQ(Layout(u"<playerclr:255,0,0:0,255,0>a", 100, false), (std::vector<Run>{{u"a", 0, 0, 5, 10, green}}));
}

TEST_F(CaptionPaintTest, TheColourStackHoldsThirtyTwoColours)
{
	std::u16string text;
	for (int i = 1; i <= 40; ++i)
		text += u"<clr:" + std::u16string(1, static_cast<wchar>(u'0' + i % 10)) + u"," +
				std::u16string(1, static_cast<wchar>(u'0' + i / 10)) + u",0>";
	text += u"<clr:>x";
	const std::vector<Run> runs = Layout(text, 100);
	ASSERT_EQ(runs.size(), 1u);
	// Pushes past 32 only colour; the pop returns to the 31st push.
	EXPECT_EQ(runs[0].colour, Color(1, 3, 0, 255));
}

TEST_F(CaptionPaintTest, BoldAndItalicTogglesCombine)
{
	const std::vector<Run> runs = Layout(u"a<B>b<I>c<B>d<I>e", 100);
	ASSERT_EQ(runs.size(), 5u);
	// The fonts' heights: normal 10, bold 14, bold italic 16, italic 12.
	const int heights[] = {10, 14, 16, 12, 10};
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(runs[static_cast<size_t>(i)].height, heights[i]) << i;
	EXPECT_EQ(m_pElement->CaptionFont(true, true), m_pElement->CaptionFont(true, true));
	EXPECT_NE(m_pElement->CaptionFont(true, true), m_pElement->CaptionFont(true, false));
}

TEST_F(CaptionPaintTest, AnItemIsHiddenThenFadesInAndFadesOutAtTheEnd)
{
	CaptionItem item;
	item.m_flInitialLifeSpan = 5.0f;
	const struct
	{
		float elapsed;
		float alpha;
	} cases[] = {{0.0f, 0.0f}, {0.19f, 0.0f}, {0.275f, 0.5f}, {0.35f, 1.0f}, {2.0f, 1.0f}, {4.85f, 0.5f},
		{5.0f, 0.0f}};
	for (const auto &c : cases)
	{
		item.m_flTimeToLive = item.m_flInitialLifeSpan - c.elapsed;
		EXPECT_NEAR(item.ComputeAlpha(0.2f, 0.15f, 0.3f), c.alpha, 1e-4f) << c.elapsed;
	}
}

TEST_F(CaptionPaintTest, ItemsBeyondTheRoomGiveTheOldestTimeToLiveZero)
{
	CVarScope captions(closecaption, "1");
	// 89 high: 89 - 40 (the top offset) - 24 leaves 25, room for two items
	// of one line (10) but not for three.
	auto *element = MakeElement(400, 89);
	CaptionItem *first = AddItem(element, u"one", 5.0f);
	AddItem(element, u"two", 5.0f);
	CaptionItem *third = AddItem(element, u"three", 5.0f);
	RunFrame();
	EXPECT_EQ(first->m_flTimeToLive, 0.0f);
	EXPECT_GT(third->m_flTimeToLive, 0.0f);
	element->HandleTick();
	EXPECT_EQ(element->Items().Count(), 2) << "the oldest expires at the next tick";

	CVarScope minimum(cc_minvisibleitems, "3");
	AddItem(element, u"four", 5.0f);
	RunFrame();
	for (const CaptionItem *item : element->Items())
		EXPECT_GT(item->m_flTimeToLive, 0.0f);
}

TEST_F(CaptionPaintTest, AnOddTextIsDrawnWhiteOnAYellowishBackdrop)
{
	CVarScope captions(closecaption, "1");
	// The default top offset (40): a one-line caption at the bottom of the
	// box lies in the text's room and is drawn.
	auto *element = MakeElement(400, 200);
	RunFrame(); // the variables take their defaults
	ASSERT_EQ(element->m_nTopOffset, 40);
	element->m_flItemHiddenTime = 0.0f;
	element->m_flItemFadeInTime = 0.0f;
	element->CreateCaptionItems(u"!!! odd", 4.0f, "odd", false, true);
	element->Items()[0]->m_flPreDisplayTime = 0.0f;
	element->HandleTick();
	RunFrame();
	bool backdrop = false;
	for (const CHostVGuiSurface::DrawRecord &fill : Records(CHostVGuiSurface::RECORD_FILL))
		backdrop = backdrop || fill.m_Color == Color(100, 100, 40, 255);
	EXPECT_TRUE(backdrop);
	const std::vector<CHostVGuiSurface::DrawRecord> chars = Records(CHostVGuiSurface::RECORD_CHAR);
	ASSERT_FALSE(chars.empty());
	for (const CHostVGuiSurface::DrawRecord &character : chars)
		EXPECT_EQ(character.m_Color, Color(255, 255, 255, 255));
}
} // namespace
