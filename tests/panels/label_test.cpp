/*
 * Checks how text images, labels and image panels measure, wrap, cut and colour what they show,
 * mostly by reading back the draw records of a frame. The fixture loads a small scheme, and the
 * tests hang panels under the host's root, apply settings, run a frame and then compare the
 * journal. The frame has to come before the journal is read, since painting is what fills it. With
 * characters 5 pixels wide and 10 tall, the expected positions and sizes can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include "panels/buildfactory.h"
#include "panels/editablepanel.h"
#include "panels/imagepanel.h"
#include "panels/label.h"
#include "panels/paneltesthost.h"
#include "tier1/strtools.h"

namespace
{
// A scheme whose "Default" font is 10 pixels tall: every character is 5
// wide (the host's fixed metrics), so positions are easy to follow.
class LabelTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		// The load has to return handle 1, because Font() looks its fonts up in scheme 1. A failed
		// assertion here keeps the test body from running.
		ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme"
{
	"BaseSettings"
	{
		"Label.TextColor" "200 200 200 255"
		"Label.DisabledFgColor1" "10 10 10 255"
		"Label.DisabledFgColor2" "90 90 90 255"
		"Label.BgColor" "0 0 0 0"
	}
	"Fonts" { "Default" { "1" { "tall" "10" } } "Big" { "tall" "20" } }
})"),
			1u);
	}
	vgui::FontId Font(const char *name) { return System().Services().GetIScheme(1)->GetFont(name, false); }
	// The characters the last frame printed: "x y c r g b".
	std::vector<std::string> Chars()
	{
		std::vector<std::string> out;
		// Records stay in drawing order, which the embossed test relies on to see which copy lies
		// on top. The last number of an entry is the red component, enough to tell the scheme's
		// greys 200, 10 and 90 apart.
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				out.push_back(std::to_string(rec.m_X0) + " " + std::to_string(rec.m_Y0) + " " + rec.m_Texture + " " +
							  std::to_string(rec.m_Color.r()));
		}
		return out;
	}
	std::string PrintedText()
	{
		std::string out;
		// Positions are dropped, so the characters of several rows run together, and a character
		// that is clipped away entirely has no record to add.
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			if (rec.m_Kind == CHostVGuiSurface::RECORD_CHAR)
				out += rec.m_Texture;
		}
		return out;
	}
	// A text image painted alone in a panel at (0, 0).
	std::string Paint(vgui::TextImage &image)
	{
		// The holder borrows the image and covers 640 x 480, far more than the draw widths used
		// here, so text or dots that run past the image's own width are still recorded instead of
		// being clipped.
		struct CImagePanel : vgui::Panel
		{
			using vgui::Panel::Panel;
			vgui::IImage *m_pImage = nullptr;
			void PaintContents() override { m_pImage->PaintImage(); }
		};
		auto *panel = new CImagePanel(Root(), "holder");
		panel->PlaceAndResize(0, 0, 640, 480);
		panel->SetPaintBackgroundFlag(false);
		panel->m_pImage = &image;
		RunFrame();
		// The journal outlives the panel, so it can be read after this delete, and a caller may go
		// on to read Journal() itself.
		delete panel;
		return PrintedText();
	}
};

TEST_F(LabelTest, TextImageMarkersMeasureAndPaint)
{
	struct Case
	{
		const wchar *text;
		const char *painted;
		int wide;
	};
	// Measured width and printed text can differ. "&&a &Word" measures seven characters, the
	// doubled marker counting once and the space included, but a space prints no record. "end&"
	// paints three characters yet measures four, so a marker at the end still takes up 5 pixels.
	const Case cases[] = {
		{u"&&a &Word", "&aWord", 5 * 7},
		{u"end&", "end", 5 * 4},
		{u"\r\nx", "x", 5 * 2},
		{u"", "", 0},
	};
	for (const Case &c : cases)
	{
		vgui::TextImage image(c.text);
		image.SetFontHandle(Font("Default"));
		// 600 pixels is far wider than the longest case, 35 pixels, so no ellipsis interferes.
		image.SetImageSize(600, 10);
		int wide, tall;
		image.MeasureText(wide, tall);
		EXPECT_EQ(wide, c.wide) << c.painted;
		EXPECT_EQ(Paint(image), c.painted);
	}
	vgui::TextImage empty(u"");
	empty.SetFontHandle(Font("Default"));
	int wide, tall;
	empty.MeasureText(wide, tall);
	EXPECT_EQ(tall, 10) << "one font height";

	// Without a font there are no metrics: both sizes come out as 0 and painting prints nothing.
	vgui::TextImage noFont(u"abc");
	noFont.MeasureText(wide, tall);
	EXPECT_EQ(wide + tall, 0);
	EXPECT_EQ(Paint(noFont), "");
}

TEST_F(LabelTest, TextImageTokensCopiesAndLimits)
{
	System().Services().AddToken("Greeting", u"Hello");
	// The token is registered before the image is built, so the "#" name finds its text. The image
	// keeps the token as well as the translation, which is why both can be copied out again.
	vgui::TextImage image("#Greeting");
	EXPECT_GE(image.UnlocalizedTextIndex(), 0);
	char text[64];
	image.CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Hello");
	image.CopyUnlocalizedText(text, sizeof(text));
	EXPECT_STREQ(text, "#Greeting");
	// A plain text keeps the token index it had.
	const int index = image.UnlocalizedTextIndex();
	image.AssignText("plain");
	EXPECT_EQ(image.UnlocalizedTextIndex(), index);

	// An unknown token is shown as it was written, "#" included, and the index drops to -1, unlike
	// with plain text.
	image.AssignText("#Missing");
	EXPECT_EQ(image.UnlocalizedTextIndex(), -1);
	image.CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "#Missing");

	image.AssignWideText(u"abcdefghijklmnop");
	wchar sixteen[8];
	// The size is given in bytes, not characters: 16 bytes hold eight two-byte characters, seven
	// of text and the terminator.
	image.CopyWideText(sixteen, 16);
	EXPECT_EQ(std::u16string(sixteen), u"abcdefg");

	// Longer text is cut to the limit when it is assigned.
	std::u16string huge(40000, u'x');
	image.AssignWideText(huge.c_str());
	EXPECT_EQ(image.TextLength(), vgui::TextImage::MAX_TEXT_LENGTH);
}

TEST_F(LabelTest, TextImageEllipsisAndWrapping)
{
	// Draw width 40 holds 8 characters of 5; "..." takes 15.
	vgui::TextImage line(u"abcdefghijkl");
	line.SetFontHandle(Font("Default"));
	line.SetImageSize(40, 10);
	// Twelve characters need 60 pixels. Six letters and the dots make 45, but the first letter is
	// left out of the sum, so 25 + 15 just meets the 40 allowed.
	EXPECT_EQ(Paint(line), "abcdef...");

	// Eight characters are exactly 40 pixels, and an exact fit gets no ellipsis.
	vgui::TextImage fits(u"abcdefgh");
	fits.SetFontHandle(Font("Default"));
	fits.SetImageSize(40, 10);
	EXPECT_EQ(Paint(fits), "abcdefgh");

	vgui::TextImage twoLines(u"abcdefghijkl\nm");
	twoLines.SetFontHandle(Font("Default"));
	twoLines.SetImageSize(40, 10);
	EXPECT_EQ(Paint(twoLines), "abcdefghijklm") << "a line feed means no ellipsis";

	// Wrapping at 30 (6 characters): a short word crossing the edge moves
	// whole; a word longer than a line breaks inside. The character that
	// begins a line is not counted in its width, so a line after a break
	// holds one more.
	vgui::TextImage wrapped(u"ab cdef abcdefghij");
	wrapped.SetFontHandle(Font("Default"));
	wrapped.SetWrapEnabled(true);
	wrapped.SetImageSize(30, 10);
	int wide, tall;
	// "ab cdef" would be seven characters, so "cdef" moves down whole. The ten-letter word then
	// splits into seven and three, which gives four rows of 10 pixels.
	wrapped.MeasureText(wide, tall);
	EXPECT_EQ(tall, 40);
	Paint(wrapped);
	std::vector<std::string> rows;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		if (rec.m_Kind != CHostVGuiSurface::RECORD_CHAR)
			continue;
		// The holder sits at y 0 and a row is 10 pixels tall, so y 20 means row 2. Spaces leave no
		// record, so the expected rows contain none.
		size_t row = static_cast<size_t>(rec.m_Y0 / 10);
		if (rows.size() <= row)
			rows.resize(row + 1);
		rows[row] += rec.m_Texture;
	}
	EXPECT_EQ(rows, (std::vector<std::string>{"ab", "cdef", "abcdefg", "hij"}));

	// A one-letter word before a line feed, then spaces past the edge: the
	// spaces break where they are (the word belongs to the line before), and
	// the layout ends.
	vgui::TextImage feed(u"a b\n                ");
	feed.SetFontHandle(Font("Default"));
	feed.SetWrapEnabled(true);
	feed.SetImageSize(30, 10);
	feed.MeasureText(wide, tall);
	EXPECT_GE(tall, 30);
}

TEST_F(LabelTest, HotkeysFromTheAmpersandMarker)
{
	struct Case
	{
		const char *text;
		wchar hotkey;
	};
	// The key is stored in lower case. A doubled ampersand is a literal one, an ampersand before a
	// space is no marker and the search goes on to the next ("a& b&C" gives c), and one at the end
	// has no character to mark.
	const Case cases[] = {{"&Exit", u'e'}, {"&&Exit", 0}, {"a& b&C", u'c'}, {"end&", 0}, {"&9", u'9'}};
	vgui::Label *label = new vgui::Label(Root(), "l", "");
	for (const Case &c : cases)
	{
		label->AssignText(c.text);
		EXPECT_EQ(label->HotkeyChar(), c.hotkey) << c.text;
	}
	label->AssignText("&Open");
	// The stored key is o, so finding the label with a capital O shows that the lookup ignores
	// case.
	EXPECT_EQ(label->FindHotkeyTarget(u'O'), label);
	EXPECT_EQ(label->FindHotkeyTarget(u'x'), nullptr);
}

TEST_F(LabelTest, ADisabledLabelDrawsEmbossed)
{
	vgui::Label *label = new vgui::Label(Root(), "l", "Hi");
	label->PlaceAndResize(20, 30, 100, 10);
	label->SetPaintBackgroundFlag(false);
	RunFrame();
	EXPECT_EQ(Chars(), (std::vector<std::string>{"20 30 H 200", "25 30 i 200"}));
	label->SetEnabledState(false);
	RunFrame();
	// The disabled label prints its text twice: first a copy one pixel right and down in
	// DisabledFgColor1 (red 10), then the text in its normal place in DisabledFgColor2 (red 90).
	// The order matters, because the second copy has to cover the first.
	EXPECT_EQ(Chars(),
		(std::vector<std::string>{"21 31 H 10", "26 31 i 10", "20 30 H 90", "25 30 i 90"}));
}

TEST_F(LabelTest, AlignmentAndCutText)
{
	struct Case
	{
		const char *alignment;
		int x, y;
	};
	// "abcd" is 20 x 10 in a 100 x 30 label.
	const Case cases[] = {{"north-west", 0, 0}, {"center", 40, 10}, {"south-east", 80, 20}, {"bogus", 0, 10}};
	// Centring leaves (100 - 20) / 2 = 40 on the left and (30 - 10) / 2 = 10 above; the south-east
	// corner is 100 - 20 and 30 - 10. An unknown name falls back to the left edge, centred
	// vertically.
	for (const Case &c : cases)
	{
		// A fresh label per case keeps the alignment of one case from showing up as the fallback
		// of "bogus".
		vgui::Label *label = new vgui::Label(Root(), "l", "abcd");
		label->SetPaintBackgroundFlag(false);
		label->PlaceAndResize(0, 0, 100, 30);
		KeyValues *record = new KeyValues("l", "textAlignment", c.alignment);
		label->ApplyControlSettings(record);
		// The record stays with the caller after ApplyControlSettings, so the test destroys it.
		record->Destroy();
		RunFrame();
		ASSERT_FALSE(Chars().empty());
		EXPECT_EQ(Chars()[0], std::to_string(c.x) + " " + std::to_string(c.y) + " a 200") << c.alignment;
		delete label;
	}
	// A text wider than the label is cut with "...". The ellipsis leaves
	// the first character out of its sum, so the dots reach one character
	// past the draw width and the label's clip cuts the last one.
	vgui::Label *label = new vgui::Label(Root(), "l", "abcdefghijkl");
	label->SetPaintBackgroundFlag(false);
	label->PlaceAndResize(0, 0, 40, 10);
	RunFrame();
	// Six letters end at x 30 and the dots start at 30, 35 and 40; the last one begins on the
	// label's right edge and leaves no record.
	EXPECT_EQ(PrintedText(), "abcdef..");
}

TEST_F(LabelTest, ContentWidthCountsPreOffsetsTwice)
{
	// Kept as specified: the pre-offsets are in the row width and are added
	// once more, so a label sized to its content leaves room on the right.
	vgui::Label *label = new vgui::Label(Root(), "l", "abcd");
	// No frame runs in this test, so the scheme is applied by hand; the label needs its font
	// before the content can be measured.
	label->ApplySchemeIfPending();
	label->SetImageOffset(0, 3);
	int wide, tall;
	label->ContentSize(wide, tall);
	EXPECT_EQ(wide, 20 + 3 + 3);
	EXPECT_EQ(tall, 10);
}

TEST_F(LabelTest, ANewSchemeEmptiesTheOtherImageSlots)
{
	vgui::TextImage icon(u"x");
	vgui::Label *label = new vgui::Label(Root(), "l", "abcd");
	// Slot 0 belongs to the label's own text image, so the first added image gets index 1.
	EXPECT_EQ(label->AddImage(&icon, 2), 1);
	label->ApplySchemeIfPending();
	// Applying the scheme sets the slot to null but does not remove it: the count stays 2 and the
	// text in slot 0 survives. An owner has to put its icons back after a scheme change.
	EXPECT_EQ(label->ImageAt(1), nullptr);
	EXPECT_EQ(label->ImageCount(), 2);
	EXPECT_EQ(label->ImageAt(0), label->TextImageOf());
}

TEST_F(LabelTest, AVariableTextWaitsForItsDialogVariable)
{
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	dialog->PlaceAndResize(0, 0, 640, 480);
	vgui::EditablePanel *nested = new vgui::EditablePanel(dialog, "nested");
	KeyValues *layout = new KeyValues("layout");
	ASSERT_TRUE(layout->LoadFromText("layout", R"("layout" {
		"who" { "ControlName" "Label" "labelText" "%name%" "wide" "200" }
	})"));
	// Both panels build their own "who" from the same record, which stays with the test and is
	// destroyed once both have read it.
	dialog->LoadLayoutFile("dialog.res", nullptr, layout);
	nested->LoadLayoutFile("nested.res", nullptr, layout);
	layout->Destroy();
	auto *who = static_cast<vgui::Label *>(dialog->FindChildNamed("who"));
	auto *inner = static_cast<vgui::Label *>(nested->FindChildNamed("who"));
	ASSERT_NE(who, nullptr);
	ASSERT_NE(inner, nullptr);
	char text[64];
	who->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "%name%");
	dialog->PutDialogVariableString("name", "Alice");
	who->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Alice");
	inner->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "%name%") << "only direct children hear the variables";

	KeyValues *written = new KeyValues("who");
	who->WriteControlSettings(written);
	// What is written back is the variable's name, not its current value "Alice", so a saved
	// layout keeps its link to the variable.
	EXPECT_STREQ(written->ReadString("labelText"), "%name%");
	EXPECT_STREQ(written->ReadString("ControlName"), "Label");
	written->Destroy();
}

TEST_F(LabelTest, LayoutFilesNameLabelsInAnyCase)
{
	// The lookup ignores case, but the panel reports its class in the registered spelling. It is
	// made without a parent, so the test deletes it.
	vgui::Panel *made = CBuildFactoryHelper::CreateByName("LABEL");
	ASSERT_NE(made, nullptr);
	EXPECT_STREQ(made->ClassNameOf(), "Label");
	char text[16];
	static_cast<vgui::Label *>(made)->CopyText(text, sizeof(text));
	EXPECT_STREQ(text, "Label");
	delete made;
}
} // namespace

namespace
{
TEST_F(LabelTest, ImagePanelFillsAndTakesItsImage)
{
	System().Surface().DefineTexture("vgui/logo", 32, 16);
	// Loading "Default" again gives handle 1 again, now with the "Brand" colour. The texture is
	// defined as "vgui/logo" while the setting says "logo", so the panel adds the folder itself.
	ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme" { "BaseSettings" { "Brand" "0 255 0 128" } })"), 1u);
	struct Case
	{
		const char *fill;
		const char *fills; // "" for none
	};
	// Three numbers give an opaque colour, since the missing alpha becomes 255. A scheme colour
	// name is looked up with its own alpha; a zero colour and an unknown name draw no fill.
	const Case cases[] = {{"255 0 0", "255 0 0 255"}, {"0 0 0 0", ""}, {"Brand", "0 255 0 128"}, {"Nothing", ""}};
	for (const Case &c : cases)
	{
		vgui::Panel *made = CBuildFactoryHelper::CreateByName("imagepanel");
		ASSERT_NE(made, nullptr);
		made->AttachToParent(Root());
		KeyValues *record = new KeyValues("pic", "fillcolor", c.fill, "image", "logo");
		record->WriteInt("xpos", 10);
		made->ApplyControlSettings(record);
		record->Destroy();
		RunFrame();
		std::string fills, textures;
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
		{
			const Color &k = rec.m_Color;
			std::string colour = std::to_string(k.r()) + " " + std::to_string(k.g()) + " " + std::to_string(k.b()) +
								 " " + std::to_string(k.a());
			// Fills from other panels may be in the journal too; the left edge of 10, set through
			// xpos, picks out this one.
			if (rec.m_Kind == CHostVGuiSurface::RECORD_FILL && rec.m_X0 == 10)
				fills += colour;
			else if (rec.m_Kind == CHostVGuiSurface::RECORD_TEXTURE)
				textures += rec.m_Texture + " " + std::to_string(rec.m_X0) + " " + std::to_string(rec.m_X1);
		}
		EXPECT_EQ(fills, c.fills) << c.fill;
		EXPECT_EQ(textures, "vgui/logo 10 42") << "the panel takes the image's 32 x 16";
		EXPECT_EQ(made->Width(), 32);
		delete made;
	}
}

TEST_F(LabelTest, ImagePanelTakesItsSchemeBorderByName)
{
	ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme" { "Borders" {
		"Frame" { "inset" "2 1 2 1" "Left" { "1" { "color" "9 9 9 255" } } } } })"),
		1u);
	const struct
	{
		const char *m_pBorder;
		const char *m_pWritten; // "" for none
		int m_nInsetLeft;
	} cases[] = {{"frame", "Frame", 2}, {"Missing", "", 0}};
	// "frame" finds the border "Frame" whatever the case, and the scheme's spelling is written
	// back. An unknown name leaves no inset, no painted line and an empty setting.
	for (const auto &c : cases)
	{
		vgui::Panel *made = CBuildFactoryHelper::CreateByName("ImagePanel");
		made->AttachToParent(Root());
		KeyValues *record = new KeyValues("pic", "border", c.m_pBorder);
		record->WriteInt("wide", 20);
		record->WriteInt("tall", 10);
		made->ApplyControlSettings(record);
		record->Destroy();
		int left, top, right, bottom;
		System().GetInset(made->GetEnginePanel(), left, top, right, bottom);
		EXPECT_EQ(left, c.m_nInsetLeft) << c.m_pBorder;
		KeyValues *written = new KeyValues("pic");
		made->WriteControlSettings(written);
		EXPECT_STREQ(written->ReadString("border", ""), c.m_pWritten) << c.m_pBorder;
		written->Destroy();
		// The border's left line is painted down the panel's left edge.
		RunFrame();
		bool line = false;
		// The border line is recognised by its colour, a width of 1 and a height of 10, the
		// panel's full "tall".
		for (const CHostVGuiSurface::DrawRecord &rec : Journal())
			line |= rec.m_Kind == CHostVGuiSurface::RECORD_FILL && rec.m_Color.r() == 9 && rec.m_X1 - rec.m_X0 == 1 &&
					rec.m_Y1 - rec.m_Y0 == 10;
		EXPECT_EQ(line, *c.m_pWritten != '\0') << c.m_pBorder;
		delete made;
	}
}

TEST_F(LabelTest, AScaledImageFollowsThePanel)
{
	System().Surface().DefineTexture("vgui/logo", 32, 16);
	auto *panel = static_cast<vgui::ImagePanel *>(CBuildFactoryHelper::CreateByName("ImagePanel"));
	panel->AttachToParent(Root());
	KeyValues *record = new KeyValues("pic", "image", "logo");
	record->WriteInt("scaleImage", 1);
	record->WriteInt("wide", 100);
	record->WriteInt("tall", 50);
	panel->ApplyControlSettings(record);
	record->Destroy();
	RunFrame();
	int wide, tall;
	ASSERT_NE(panel->GetImage(), nullptr);
	// With scaleImage the image takes the panel's 100 x 50 instead of the texture's 32 x 16. The
	// Resize below passes the new size on at once, without a frame in between.
	panel->GetImage()->CurrentSize(wide, tall);
	EXPECT_EQ(wide, 100);
	EXPECT_EQ(tall, 50);
	panel->Resize(60, 30);
	panel->GetImage()->CurrentSize(wide, tall);
	EXPECT_EQ(wide, 60);

	// Settings without "image" keep the image but forget its name.
	record = new KeyValues("pic", "xpos", 5);
	panel->ApplyControlSettings(record);
	record->Destroy();
	EXPECT_NE(panel->GetImage(), nullptr);
	EXPECT_EQ(panel->ImageName(), nullptr);
}
} // namespace

namespace
{
TEST_F(LabelTest, ALabelLaidOutBeforeItsSchemeStillCutsItsText)
{
	// Settings apply a layout at once, before the label has a font; the
	// scheme then sizes the text to its content, and the label fits it again.
	vgui::Label *label = new vgui::Label(Root(), "l", "");
	label->SetPaintBackgroundFlag(false);
	KeyValues *record = new KeyValues("l", "labelText", "abcdefghijklmnop");
	record->WriteInt("wide", 60);
	record->WriteInt("tall", 10);
	label->ApplyControlSettings(record);
	record->Destroy();
	RunFrame();
	// Sixteen characters need 80 pixels and the label has 60. Ten letters without the first count
	// 45, and the dots bring that to 60, so ten are kept; the dots start at 50, 55 and 60.
	EXPECT_EQ(PrintedText(), "abcdefghij..") << "the last dot past the edge is clipped";
}
} // namespace
