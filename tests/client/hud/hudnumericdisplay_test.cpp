// The numeric displays: the general one's glow passes, the timer's "m:ss"
// and the bitmap number's digits.
#include "client/hud/hudnumericdisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/hud/hudbasetimer.h"
#include "client/hud/hudbitmapnumericdisplay.h"
#include "client/hud/hudtexture.h"
#include "panels/paneltesthost.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
const char *const kScheme = R"("Scheme"
{
	"Colors" { "Fg" "200 100 50 200" }
	"BaseSettings" { "Panel.FgColor" "Fg" }
	"Fonts"
	{
		"Default" { "1" { "tall" "8" } }
		"HudNumbers" { "1" { "tall" "20" } }
		"HudNumbersGlow" { "1" { "tall" "22" } }
		"HudNumbersSmall" { "1" { "tall" "12" } }
	}
})";

class NumericDisplayTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_NE(System().Services().LoadScheme("Default", kScheme), 0u);
	}
	template <class Display> Display *Make()
	{
		auto *display = new Display(nullptr, "display");
		display->AttachToParent(Root());
		display->PlaceAndResize(0, 0, 200, 60);
		RunFrame();
		return display;
	}
	// The printed characters of the last frame: their text, one entry per
	// font and colour run.
	struct Printed
	{
		std::string text;
		int tall;
		int alpha;
	};
	std::vector<Printed> Texts()
	{
		std::vector<Printed> out;
		for (const CHostVGuiSurface::DrawRecord &record : Journal())
		{
			if (record.m_Kind != CHostVGuiSurface::RECORD_CHAR)
				continue;
			const int tall = record.m_FullY1 - record.m_FullY0;
			if (out.empty() || out.back().tall != tall || out.back().alpha != record.m_Color.a() ||
				record.m_X0 <= m_LastX)
				out.push_back({"", tall, record.m_Color.a()});
			out.back().text += static_cast<char>(record.m_Character);
			m_LastX = record.m_X0;
		}
		m_LastX = -1;
		return out;
	}
	int m_LastX = -1;
};

TEST_F(NumericDisplayTest, BlurTwoAndAHalfDrawsTwoFullGlowsAndOneAtHalfAlpha)
{
	auto *display = Make<CHudNumericDisplay>();
	display->SetValue(42);
	display->m_flBlur = 2.5f;
	RunFrame();
	const std::vector<Printed> texts = Texts();
	ASSERT_EQ(texts.size(), 4u);
	EXPECT_EQ(texts[0].text, "42");
	EXPECT_EQ(texts[0].tall, 20);
	for (int i = 1; i <= 3; ++i)
	{
		EXPECT_EQ(texts[static_cast<size_t>(i)].text, "42");
		EXPECT_EQ(texts[static_cast<size_t>(i)].tall, 22) << "glow font";
	}
	EXPECT_EQ(texts[1].alpha, 200);
	EXPECT_EQ(texts[2].alpha, 200);
	EXPECT_EQ(texts[3].alpha, 100);

	display->m_flBlur = 0.0f;
	display->SetPadNarrow(true);
	display->ShowSecondValue(true);
	display->SetSecondValue(7);
	wchar label[64];
	V_Utf8ToWideBounded(std::string(40, 'L').c_str(), label, sizeof(label));
	display->SetLabel(label);
	EXPECT_EQ(V_WideLen(display->Label()), 31);
	RunFrame();
	const std::vector<Printed> plain = Texts();
	ASSERT_EQ(plain.size(), 3u);
	EXPECT_EQ(plain[1].text, "7");
	EXPECT_EQ(plain[1].tall, 12);
	EXPECT_EQ(plain[2].text, std::string(31, 'L'));
}

TEST_F(NumericDisplayTest, ATimerShowsMinutesAndTwoDigitSeconds)
{
	auto *timer = Make<CHudBaseTimer>();
	timer->SetMinutes(3);
	timer->SetSeconds(7);
	timer->m_flBlur = 2.5f;
	RunFrame();
	const std::vector<Printed> texts = Texts();
	ASSERT_EQ(texts.size(), 4u);
	for (const Printed &printed : texts)
		EXPECT_EQ(printed.text, "3:07");
	EXPECT_EQ(texts[0].tall, 20);
	EXPECT_EQ(texts[3].tall, 22);
	EXPECT_EQ(texts[3].alpha, texts[0].alpha / 2);
	// The timer's variables are its own: its "Blur" left the numeric
	// display's at its default.
	EXPECT_EQ(static_cast<CHudNumericDisplay *>(timer)->m_flBlur, 0.0f);
	KeyValues *request = new KeyValues("Blur");
	EXPECT_TRUE(timer->AnswerInfoRequest(request));
	EXPECT_FLOAT_EQ(request->ReadFloat("Blur", 0.0f), 2.5f);
	request->Destroy();
}

// The digit icons are the fixture's own, handed to the display: the HUD's
// "number_N" icons may already be the game's font glyphs, read by an earlier
// test that started the client, and the HUD keeps an icon once it has one.
class BitmapNumberTest : public NumericDisplayTest
{
protected:
	void SetUp() override
	{
		NumericDisplayTest::SetUp();
		for (int i = 0; i < 10; ++i)
		{
			CHudTexture &digit = m_Digits[i];
			V_FormatToBuffer(digit.m_szShortName, sizeof(digit.m_szShortName), "number_%d", i);
			V_FormatToBuffer(digit.m_szTextureFile, sizeof(digit.m_szTextureFile), "digit%d", i);
			digit.m_bRenderUsingFont = false;
			digit.m_Rect = {0, 8, 0, 16};
			digit.PrepareForDrawing();
		}
	}
	CHudBitmapNumericDisplay *MakeWithDigits()
	{
		auto *display = Make<CHudBitmapNumericDisplay>();
		for (int i = 0; i < 10; ++i)
			display->m_pNumbers[i] = &m_Digits[i];
		return display;
	}
	// The digits drawn, by texture, and where the last one ends.
	std::string Digits(int &end, int &width)
	{
		std::string digits;
		for (const CHostVGuiSurface::DrawRecord &record : Journal())
		{
			if (record.m_Kind != CHostVGuiSurface::RECORD_TEXTURE || record.m_Texture.rfind("digit", 0) != 0)
				continue;
			digits += record.m_Texture.substr(5);
			end = record.m_FullX1;
			width = record.m_FullX1 - record.m_FullX0;
		}
		return digits;
	}
	CHudTexture m_Digits[10];
};

TEST_F(BitmapNumberTest, TheNumberEndsAtItsXAndStaysWithinZeroTo99999)
{
	auto *display = MakeWithDigits();
	display->digit_xpos = 150.0f;
	display->digit_height = 32.0f; // twice the icons' 16: each digit 16 wide
	struct Case
	{
		int value;
		const char *digits;
	} cases[] = {{0, "0"}, {7, "7"}, {1005, "1005"}, {123456, "99999"}, {-42, "0"}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.value);
		display->SetDisplayValue(c.value);
		RunFrame();
		int end = 0, width = 0;
		EXPECT_EQ(Digits(end, width), c.digits);
		EXPECT_EQ(end, 150);
		EXPECT_EQ(width, 16);
	}
	display->SetShouldDisplayValue(false);
	RunFrame();
	int end = 0, width = 0;
	EXPECT_EQ(Digits(end, width), "");
}
} // namespace
